; The Windows installer: per user, into a folder the user can write (so that the updater can
; replace the client), with a Start-menu entry, .qmvx exam files opening in Tavelko and an
; uninstaller. scripts/windows-build defines VERSION, STAGE (the program folder), ICON, OUTFILE
; and FILES (the uninstaller's list of the staged files).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

; With a code-signing certificate, the uninstaller is signed as it is made (SIGNER signs a file in place).
!ifdef SIGNER
  !uninstfinalize '"${SIGNER}" "%1"' = 0
!endif

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tavelko"
!define EXAM_CLASS "Tavelko.Exam"

Name "Tavelko ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Tavelko"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Tavelko ${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Tavelko.exe"
; Where an install for one user finds its servers, said where the installation ends.
!define MUI_FINISHPAGE_TEXT "$(ServersText)"
; The learner chooses the installer's language (the system's is offered first); it is kept for
; the uninstaller.
!define MUI_LANGDLL_REGISTRY_ROOT HKCU
!define MUI_LANGDLL_REGISTRY_KEY "Software\Morvadi\Tavelko"
!define MUI_LANGDLL_REGISTRY_VALUENAME "InstallerLanguage"
!define MUI_LANGDLL_ALLLANGUAGES
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Russian"
!insertmacro MUI_LANGUAGE "Turkish"

; NSIS has no Azerbaijani: its learners read the Turkish or the Russian pages.
LangString ServersText ${LANG_ENGLISH} "Tavelko is installed for you alone. It takes its question bank and pictures from the servers this build names, or from the file tavelko.conf beside Tavelko.exe. A school that runs servers of its own installs the MSI package for every user of a computer, with its servers' settings."
LangString ServersText ${LANG_RUSSIAN} "Tavelko установлен только для вас. Банк вопросов и рисунки он берёт с серверов, указанных в этой сборке, или из файла tavelko.conf рядом с Tavelko.exe. Школа со своими серверами устанавливает пакет MSI для всех пользователей компьютера, с настройками своих серверов."
LangString ServersText ${LANG_TURKISH} "Tavelko yalnızca sizin için kuruldu. Soru bankasını ve resimleri bu sürümün belirttiği sunuculardan veya Tavelko.exe'nin yanındaki tavelko.conf dosyasından alır. Kendi sunucuları olan bir okul, MSI paketini sunucu ayarlarıyla bilgisayarın tüm kullanıcıları için kurar."

Function .onInit
  SetShellVarContext current
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetShellVarContext current
  !insertmacro MUI_UNGETLANGUAGE
FunctionEnd

Section "Tavelko"
  SetOutPath "$INSTDIR"
  File /r "${STAGE}/*"
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateShortcut "$SMPROGRAMS\Tavelko.lnk" "$INSTDIR\Tavelko.exe" "" "$INSTDIR\Tavelko.exe" 0

  WriteRegStr HKCU "Software\Classes\.qmvx" "" "${EXAM_CLASS}"
  WriteRegStr HKCU "Software\Classes\${EXAM_CLASS}" "" "Tavelko exam"
  WriteRegStr HKCU "Software\Classes\${EXAM_CLASS}\DefaultIcon" "" "$INSTDIR\Tavelko.exe,0"
  WriteRegStr HKCU "Software\Classes\${EXAM_CLASS}\shell\open\command" "" '"$INSTDIR\Tavelko.exe" "%1"'

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Tavelko"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Morvadi"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Tavelko.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; Explorer learns of the new file type at once.
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd

Section "Uninstall"
  ; Only what the installer and the updater put there, so that a folder the user chose keeps
  ; whatever else it holds; the learner's own data (history, recovery copy) stays.
  !include "${FILES}"
  Delete "$INSTDIR\Tavelko.temp"
  Delete "$INSTDIR\Tavelko.old-*"
  Delete "$INSTDIR\Tavelko.download*"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"

  Delete "$SMPROGRAMS\Tavelko.lnk"
  DeleteRegKey HKCU "Software\Classes\.qmvx"
  DeleteRegKey HKCU "Software\Classes\${EXAM_CLASS}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\Morvadi\Tavelko"
  DeleteRegKey /ifempty HKCU "Software\Morvadi"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
