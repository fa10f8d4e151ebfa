@ECHO OFF
REM Vestrik @VERSION@: Vorlage für AUTOEXEC.BAT, der ältere Weg (besser ist
REM INSTALL= in CONFIG.SYS, siehe BEISPIEL.SYS und LIESMICH.TXT).
REM Möglichst weit vorn in AUTOEXEC.BAT einfügen (unter FreeDOS 1.2 und 1.3
REM in FDAUTO.BAT). C:\VESTRIK steht für das Verzeichnis, in dem VESTRIK.COM,
REM VSTART.COM und die Dateien von VSETUP liegen. VSTART prüft VESTRIK.COM,
REM startet es dort und kehrt nur nach dem richtigen Paßwort zurück.
IF NOT EXIST C:\VESTRIK\VSTART.COM GOTO STOP
C:\VESTRIK\VSTART.COM C:\VESTRIK
IF ERRORLEVEL 1 GOTO STOP
REM ... hier geht der Start weiter
GOTO END
:STOP
REM VSTART.COM fehlt oder endete nicht mit 0: der Start hält hier an.
ECHO.
ECHO Vestrik konnte nicht laufen. Der Start wird angehalten.
CTTY NUL
:HALT
GOTO HALT
:END
