; The Windows installer: the programs, a Start menu entry, and an
; uninstaller registered under Add/Remove Programs. Nothing else on the
; system is changed.
;
; By default it installs for the user who runs it, with no administrator
; prompt (serial ports need no administrator rights): into
; %LOCALAPPDATA%\Programs\Corvella, the user's Start menu and HKCU.
; /ALLUSERS installs for every user instead, into Program Files, the common
; Start menu and HKLM, which needs an administrator. /CURRENTUSER asks for
; the default outright. /S is silent for both, /D=folder another folder.
;
;   makensis -DVERSION=1.0.5.0 -DSTAGE=<folder of the zip> -DOUTFILE=<setup.exe> -DICON=<.ico> corvella.nsi

Unicode true
; The programs are 64-bit, and so is the installer (it runs on Wine without
; its 32-bit part, too).
Target amd64-unicode
!include "MUI2.nsh"
!include "x64.nsh"
!include "FileFunc.nsh"

!define PRODUCT "Corvella"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Corvella"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
; The folder is chosen in .onInit, by the scope, unless /D gave one.
InstallDir ""
RequestExecutionLevel user
SetCompressor /SOLID lzma
VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador do ${PRODUCT}"
VIAddVersionKey /LANG=1046 "CompanyName" "${PRODUCT}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "Corvella developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

Var AllUsers

; An administrator's account, as Windows tells it.
!macro RequireAdministrator
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "admin"
        IfSilent +2
        MessageBox MB_ICONSTOP "Para instalar ou remover o ${PRODUCT} para todos os usuários (/ALLUSERS), rode como administrador. Sem /ALLUSERS ele fica só para você, sem pedir permissão."
        ; ERROR_ELEVATION_REQUIRED, for a script that ran it silently.
        SetErrorLevel 740
        Quit
    ${EndIf}
!macroend

; Every user's or this user's: folders, Start menu and registry follow.
!macro UseScope
    ${If} $AllUsers == 1
        SetShellVarContext all
    ${Else}
        SetShellVarContext current
    ${EndIf}
!macroend

!macro WriteUninstallKey ROOT
    WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "Publisher" "${PRODUCT}"
    WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\corvella.exe"
    WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr ${ROOT} "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD ${ROOT} "${UNINSTALL_KEY}" "NoRepair" 1
!macroend

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "O ${PRODUCT} precisa do Windows de 64 bits."
        Abort
    ${EndIf}
    SetRegView 64
    StrCpy $AllUsers 0
    ${GetParameters} $1
    ClearErrors
    ${GetOptions} $1 "/ALLUSERS" $2
    ${IfNot} ${Errors}
        StrCpy $AllUsers 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $1 "/CURRENTUSER" $2
    ${IfNot} ${Errors}
        StrCpy $AllUsers 0
    ${EndIf}
    ${If} $AllUsers == 1
        !insertmacro RequireAdministrator
    ${EndIf}
    !insertmacro UseScope
    ${If} $INSTDIR == ""
        ${If} $AllUsers == 1
            StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
        ${Else}
            StrCpy $INSTDIR "$LOCALAPPDATA\Programs\${PRODUCT}"
        ${EndIf}
    ${EndIf}
FunctionEnd

Function un.onInit
    SetRegView 64
    ; The scope it was installed with: every user's when the machine's
    ; uninstall entry names this folder.
    StrCpy $AllUsers 0
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
        StrCpy $AllUsers 1
        !insertmacro RequireAdministrator
    ${EndIf}
    !insertmacro UseScope
FunctionEnd

Section "Install"
    SetOutPath "$INSTDIR"
    File /r "${STAGE}\*.*"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\corvella.exe"
    CreateShortcut "$SMPROGRAMS\${PRODUCT} Bancada.lnk" "$INSTDIR\corvella-bancada.exe"

    ${If} $AllUsers == 1
        !insertmacro WriteUninstallKey HKLM
    ${Else}
        !insertmacro WriteUninstallKey HKCU
    ${EndIf}
SectionEnd

Section "Uninstall"
    Delete "$SMPROGRAMS\${PRODUCT}.lnk"
    Delete "$SMPROGRAMS\${PRODUCT} Bancada.lnk"
    ${If} $AllUsers == 1
        DeleteRegKey HKLM "${UNINSTALL_KEY}"
    ${Else}
        DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
    ; Only what the installer put there: the folder goes only when empty
    ; after that, so nothing of the user's is removed with it.
    RMDir /r "$INSTDIR\platforms"
    RMDir /r "$INSTDIR\styles"
    RMDir /r "$INSTDIR\sqldrivers"
    Delete "$INSTDIR\*.exe"
    Delete "$INSTDIR\*.dll"
    Delete "$INSTDIR\README-Windows.txt"
    RMDir "$INSTDIR"
SectionEnd
