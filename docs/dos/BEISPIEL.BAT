@ECHO OFF
REM Vestrik @VERSION@: Vorlage für AUTOEXEC.BAT, der ältere Weg (siehe
REM LIESMICH.TXT: besser INSTALL= in CONFIG.SYS, BEISPIEL.SYS).
REM Früh in AUTOEXEC.BAT einfügen; C:\VESTRIK ist das Verzeichnis, in dem
REM VESTRIK.COM und die Dateien von VSETUP liegen.
C:
CD \VESTRIK
VESTRIK
IF ERRORLEVEL 1 GOTO STOP
CD \
REM ... hier geht der Start weiter
GOTO END
:STOP
REM Vestrik lief nicht bis zum richtigen Paßwort: der Start hält hier an.
ECHO.
ECHO Vestrik konnte nicht laufen. Der Start wird angehalten.
CTTY NUL
:HALT
GOTO HALT
:END
