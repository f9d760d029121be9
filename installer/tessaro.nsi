; Setup.exe and Uninstall.exe of the Tessaro suite. makensis builds them on Linux (Debian's nsis);
; the build passes everything that differs between builds:
;   makensis -DARCH=x86_64|i686 -DVERSION=4.49.01 -DVERSION_QUAD=4.49.1.0 -DBIN=<build>/bin
;            -DLANGUAGES=<generated list> -DOUTFILE=<Setup.exe> installer/tessaro.nsi
; The version comes from the project's version in CMakeLists.txt and nowhere else.
;
; What it installs: the three shipped programs' files (Negora, the portable wizard, the core services
; DLL, the format plug-ins and the language files) into %ProgramFiles%\Tessaro or the /D= folder; the
; machine-wide Tessaro.Path that Negora reads for its installation folder; Start-menu shortcuts;
; "Open with" entries for the raw extensions (never the extension's default program); the entry in the
; installed-programs list. The user's data (the data and content folders) is never written here.
;
; Silent runs: hatchbox passes "/silent" as the whole command line; "/S" works as everywhere. A failure
; then shows no window: the reason goes to %TEMP%\Tessaro-Setup.log and the exit code is not 0.

!ifndef ARCH | VERSION | VERSION_QUAD | BIN | LANGUAGES | OUTFILE
  !error "ARCH, VERSION, VERSION_QUAD, BIN, LANGUAGES and OUTFILE must be defined"
!endif

!if "${ARCH}" == "x86_64"
  Target amd64-unicode
!else if "${ARCH}" == "i686"
  Target x86-unicode
!else
  !error "ARCH must be x86_64 or i686"
!endif

!include LogicLib.nsh
!include FileFunc.nsh
!include "${LANGUAGES}"

!define PRODUCT "Tessaro"
!define PUBLISHER "Tessaro"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tessaro"
!define PATH_KEY "Software\Classes\Tessaro.Path"
!define PROGID "Tessaro.Negora.Raw"
!define APP_KEY "Software\Classes\Applications\Negora.exe"
!define LOG_NAME "Tessaro-Setup.log"
; Exit codes of a failed run (NSIS itself uses 1 for a cancelled and 2 for an aborted run).
!define EXIT_REFUSED 3

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true
ShowInstDetails show
ShowUninstDetails show
!if "${ARCH}" == "x86_64"
  InstallDir "$PROGRAMFILES64\${PRODUCT}"
!else
  InstallDir "$PROGRAMFILES\${PRODUCT}"
!endif

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "Installer for ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The raw extensions Negora opens, each given to the macro named by the argument.
!macro TES_ForEachRawExtension MACRO
  !insertmacro ${MACRO} ".3fr"
  !insertmacro ${MACRO} ".arw"
  !insertmacro ${MACRO} ".cr2"
  !insertmacro ${MACRO} ".cr3"
  !insertmacro ${MACRO} ".crw"
  !insertmacro ${MACRO} ".dcr"
  !insertmacro ${MACRO} ".dng"
  !insertmacro ${MACRO} ".erf"
  !insertmacro ${MACRO} ".iiq"
  !insertmacro ${MACRO} ".kdc"
  !insertmacro ${MACRO} ".mef"
  !insertmacro ${MACRO} ".mos"
  !insertmacro ${MACRO} ".mrw"
  !insertmacro ${MACRO} ".nef"
  !insertmacro ${MACRO} ".nrw"
  !insertmacro ${MACRO} ".orf"
  !insertmacro ${MACRO} ".pef"
  !insertmacro ${MACRO} ".raf"
  !insertmacro ${MACRO} ".raw"
  !insertmacro ${MACRO} ".rw2"
  !insertmacro ${MACRO} ".rwl"
  !insertmacro ${MACRO} ".sr2"
  !insertmacro ${MACRO} ".srf"
  !insertmacro ${MACRO} ".srw"
  !insertmacro ${MACRO} ".x3f"
!macroend

; "Open with": the extension lists our program id beside whatever else it has; its default value (the
; program that opens it on a double click) is left alone.
!macro TES_AddOpenWith EXT
  WriteRegStr HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr HKLM "${APP_KEY}\SupportedTypes" "${EXT}" ""
!macroend
!macro TES_RemoveOpenWith EXT
  DeleteRegValue HKLM "Software\Classes\${EXT}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}\OpenWithProgids"
  DeleteRegKey /ifempty HKLM "Software\Classes\${EXT}"
!macroend

; Both programs hold their files open while they run; a file that cannot be opened for writing
; without sharing is in use (error 32). Sets $0 to the program's name when one runs, else "".
!macro TES_FindRunning UN
  Function ${UN}FindRunning
    Push $1
    Push $2
    StrCpy $0 ""
    ${ForEach} $1 0 1 + 1
      ${If} $1 = 0
        StrCpy $2 "Negora.exe"
      ${Else}
        StrCpy $2 "roamkit.exe"
      ${EndIf}
      ${If} ${FileExists} "$INSTDIR\$2"
        ; GENERIC_WRITE, no sharing, OPEN_EXISTING
        System::Call 'kernel32::CreateFileW(w "$INSTDIR\$2", i 0x40000000, i 0, p 0, i 3, i 0, p 0) p .r9 ?e'
        Pop $8
        ${If} $9 P= -1
          ${If} $8 = 32
            StrCpy $0 $2
            ${Break}
          ${EndIf}
        ${Else}
          System::Call 'kernel32::CloseHandle(p r9)'
        ${EndIf}
      ${EndIf}
    ${Next}
    Pop $2
    Pop $1
  FunctionEnd
!macroend
!insertmacro TES_FindRunning ""
!insertmacro TES_FindRunning "un."

; Shows the reason of a failed run (no window in a silent run), adds it to the log in %TEMP% and ends
; the run with the failure code. Used before anything has been copied.
!macro TES_Refuse UN TEXT
  Push "${TEXT}"
  Call ${UN}Refuse
!macroend
!macro TES_RefuseFunction UN
  Function ${UN}Refuse
    Exch $0
    DetailPrint "$0"
    MessageBox MB_OK|MB_ICONSTOP "$0" /SD IDOK
    ClearErrors
    FileOpen $9 "$TEMP\${LOG_NAME}" a
    ${IfNot} ${Errors}
      FileSeek $9 0 END $8
      ${If} $8 = 0
        FileWriteWord $9 0xFEFF  ; a new log starts with the UTF-16 mark
      ${EndIf}
      FileWriteUTF16LE $9 "$0$\r$\n"
      FileClose $9
    ${EndIf}
    Pop $0
    SetErrorLevel ${EXIT_REFUSED}
    Quit
  FunctionEnd
!macroend
!insertmacro TES_RefuseFunction ""
!insertmacro TES_RefuseFunction "un."

; "/silent" (hatchbox's switch) makes the run silent as "/S" does. hatchbox passes it as the whole
; command line, without the program's name in front, so the whole line is searched, not only what
; follows the first word.
!macro TES_SilentSwitch
  Push $0
  Push $1
  StrCpy $0 " $CMDLINE"
  ClearErrors
  ${GetOptions} $0 "/silent" $1
  ${IfNot} ${Errors}
    SetSilent silent
  ${EndIf}
  Pop $1
  Pop $0
!macroend

Var CreatedTop  ; the outermost folder this run created for $INSTDIR, "" when $INSTDIR existed

Function .onInit
  !insertmacro TES_SilentSwitch
  SetShellVarContext all
!if "${ARCH}" == "x86_64"
  SetRegView 64
!endif
FunctionEnd

; Removes the folders this run made for $INSTDIR (only when they are empty).
Function RemoveCreatedFolders
  ${If} $CreatedTop != ""
    StrCpy $1 $INSTDIR
    ${Do}
      RMDir $1
      ${If} $1 == $CreatedTop
        ${Break}
      ${EndIf}
      ${GetParent} $1 $1
    ${LoopUntil} $1 == ""
  ${EndIf}
FunctionEnd

; Everything that can refuse the installation, before any file is copied.
Section "-Checks"
  Call FindRunning
  ${If} $0 != ""
    !insertmacro TES_Refuse "" "$0 is running from $INSTDIR. Close it and run Setup again."
  ${EndIf}

  ; The outermost missing folder of $INSTDIR: what a refusal has to take away again.
  StrCpy $CreatedTop ""
  StrCpy $1 $INSTDIR
  ${Do}
    ${If} ${FileExists} "$1\*.*"
      ${Break}
    ${EndIf}
    StrCpy $CreatedTop $1
    ${GetParent} $1 $1
  ${LoopUntil} $1 == ""

  ClearErrors
  CreateDirectory "$INSTDIR"
  ${If} ${Errors}
  ${OrIfNot} ${FileExists} "$INSTDIR\*.*"
    Call RemoveCreatedFolders
    !insertmacro TES_Refuse "" "Setup cannot create the folder $INSTDIR. Choose a folder you can write to."
  ${EndIf}
  ClearErrors
  FileOpen $0 "$INSTDIR\_tes_setup_probe.tmp" w
  ${If} ${Errors}
    Call RemoveCreatedFolders
    !insertmacro TES_Refuse "" "Setup cannot write to the folder $INSTDIR. Choose a folder you can write to."
  ${EndIf}
  FileClose $0
  Delete "$INSTDIR\_tes_setup_probe.tmp"

  SectionGetSize 1 $2  ; the files' section, in KiB
  System::Int64Op $2 * 1024
  Pop $2
  System::Call 'kernel32::GetDiskFreeSpaceExW(w "$INSTDIR", *l .r3, p 0, p 0) i .r4'
  ${If} $4 <> 0
    System::Int64Op $3 < $2
    Pop $5
    ${If} $5 <> 0
      Call RemoveCreatedFolders
      System::Int64Op $2 / 1048576
      Pop $2
      !insertmacro TES_Refuse "" "There is not enough free space on the disk of $INSTDIR: Tessaro needs $2 MB."
    ${EndIf}
  ${EndIf}
SectionEnd

Section "-Files"
  ; Installing over an earlier installation replaces every program file in place.
  SetOverwrite on
  SetOutPath "$INSTDIR"
  File "${BIN}\Negora.exe"
  File "${BIN}\roamkit.exe"
  File "${BIN}\tes_Core.dll"
  SetOutPath "$INSTDIR\Plugins"
  File "${BIN}\Plugins\fxmod01.dll"
  File "${BIN}\Plugins\fxmod02.dll"
  File "${BIN}\Plugins\fxmod04.dll"
  File "${BIN}\Plugins\fxmod05.dll"
  File "${BIN}\Plugins\fxmod08.dll"
  SetOutPath "$INSTDIR\Language"
  !insertmacro TES_InstallLanguages
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
SectionEnd

Section "-Registry and shortcuts"
  WriteRegStr HKLM "${PATH_KEY}" "" "$INSTDIR"

  WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Camera raw photo"
  WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\Negora.exe,0"
  WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\Negora.exe" "%1"'
  WriteRegStr HKLM "${APP_KEY}" "FriendlyAppName" "Negora"
  WriteRegStr HKLM "${APP_KEY}\shell\open\command" "" '"$INSTDIR\Negora.exe" "%1"'
  !insertmacro TES_ForEachRawExtension TES_AddOpenWith

  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Negora.lnk" "$INSTDIR\Negora.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\Portable Wizard.lnk" "$INSTDIR\roamkit.exe"

  SectionGetSize 1 $0
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} ${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Negora.exe,0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; ---- uninstaller ------------------------------------------------------------------------------------

Var RemoveData  ; "1" when the user's data folder goes too

Function un.onInit
  !insertmacro TES_SilentSwitch
  SetShellVarContext all
!if "${ARCH}" == "x86_64"
  SetRegView 64
!endif
  ; "/removedata" asks for the data folder to go as well (settings, recent files, plug-in data);
  ; otherwise it stays, and only an interactive run asks.
  StrCpy $RemoveData ""
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/removedata" $1
  ${IfNot} ${Errors}
    StrCpy $RemoveData "1"
  ${EndIf}
FunctionEnd

; Removes the folder $R0 with everything below it, but never through a link: a linked file or folder
; (a reparse point) is left where it is, with the folders above it. The data folder is open to every
; user, so a link placed there must not lead an administrator's uninstall into other folders.
Function un.RemoveTree
  Push $R1
  Push $R2
  Push $R3
  Push $R4
  System::Call 'kernel32::GetFileAttributesW(w "$R0") i .R3'
  IntOp $R4 $R3 & 0x400
  ${If} $R3 <> -1
  ${AndIf} $R4 = 0
    FindFirst $R1 $R2 "$R0\*.*"
    ${DoWhile} $R2 != ""
      ${If} $R2 != "."
      ${AndIf} $R2 != ".."
        System::Call 'kernel32::GetFileAttributesW(w "$R0\$R2") i .R3'
        IntOp $R4 $R3 & 0x400
        ${If} $R4 <> 0
          DetailPrint "Kept the link $R0\$R2"
        ${Else}
          IntOp $R4 $R3 & 0x10
          ${If} $R4 <> 0
            Push $R0
            StrCpy $R0 "$R0\$R2"
            Call un.RemoveTree
            Pop $R0
          ${Else}
            Delete "$R0\$R2"
          ${EndIf}
        ${EndIf}
      ${EndIf}
      FindNext $R1 $R2
    ${Loop}
    FindClose $R1
    RMDir "$R0"
  ${EndIf}
  Pop $R4
  Pop $R3
  Pop $R2
  Pop $R1
FunctionEnd

Section "Uninstall"
  Call un.FindRunning
  ${If} $0 != ""
    !insertmacro TES_Refuse "un." "$0 is running from $INSTDIR. Close it and run the uninstaller again."
  ${EndIf}
  ${If} $RemoveData == ""
    MessageBox MB_YESNO|MB_ICONQUESTION \
      "Also remove your settings, recent files and plug-in data ($APPDATA\${PRODUCT})?" /SD IDNO IDNO keep
    StrCpy $RemoveData "1"
    keep:
  ${EndIf}

  ; The installation folder goes last: once it has gone, the uninstaller's work is done.
  ${If} $RemoveData == "1"
    StrCpy $R0 "$APPDATA\${PRODUCT}"
    Call un.RemoveTree
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}\Negora.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\Portable Wizard.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro TES_ForEachRawExtension TES_RemoveOpenWith
  DeleteRegKey HKLM "${APP_KEY}"
  DeleteRegKey HKLM "Software\Classes\${PROGID}"
  DeleteRegKey HKLM "${PATH_KEY}"

  ; Only the files this package put there: a plug-in or language file the user added stays, and
  ; with it its folder.
  Delete "$INSTDIR\Negora.exe"
  Delete "$INSTDIR\roamkit.exe"
  Delete "$INSTDIR\tes_Core.dll"
  Delete "$INSTDIR\Plugins\fxmod01.dll"
  Delete "$INSTDIR\Plugins\fxmod02.dll"
  Delete "$INSTDIR\Plugins\fxmod04.dll"
  Delete "$INSTDIR\Plugins\fxmod05.dll"
  Delete "$INSTDIR\Plugins\fxmod08.dll"
  !insertmacro TES_RemoveLanguages
  RMDir "$INSTDIR\Plugins"
  RMDir "$INSTDIR\Language"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

SectionEnd
