@ECHO OFF
REM Vestrik @VERSION@: Vorlage für AUTOEXEC.BAT, der ältere Weg (besser ist
REM INSTALL= in CONFIG.SYS, siehe BEISPIEL.SYS und LIESMICH.TXT).
REM Möglichst weit vorn in AUTOEXEC.BAT einfügen (unter FreeDOS 1.2 und 1.3
REM in FDAUTO.BAT). C:\VESTRIK steht für das Verzeichnis, in dem VESTRIK.COM
REM und die Dateien von VSETUP liegen.
C:
CD \VESTRIK
VESTRIK
IF ERRORLEVEL 1 GOTO STOP
CD \
REM ... hier geht der Start weiter
GOTO END
:STOP
REM Kein richtiges Paßwort (ERRORLEVEL nicht 0): der Start hält hier an.
ECHO.
ECHO Vestrik konnte nicht laufen. Der Start wird angehalten.
CTTY NUL
:HALT
GOTO HALT
:END
