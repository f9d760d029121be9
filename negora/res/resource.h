// Resource ids of Negora: icons, cursor, bitmaps, menus, dialogs and their controls, and the command
// ids of the menus. The numbers are fixed: tool windows, language files and the suite's other
// programs refer to them.
#pragma once

// Icon, cursor, bitmaps.
#define IDI_NEGORA 101
#define IDB_ABOUT 110      // about picture, 360 x 96
#define IDB_STATUSBAR 111  // status bar background, 200 x 28
#define IDB_BUTTONS 112    // four 24 x 24 button images: apply, reset, help, browse
#define IDC_NEGORA 115     // application cursor

// Menus.
#define IDM_MAIN 105   // menu bar
#define IDM_IMAGE 106  // workspace context menu
#define IDM_ZOOM 107   // status bar zoom menu

// Dialogs and their controls.
#define IDD_ABOUT 120
#define IDD_INPUTBOX 122
#define IDC_INPUT_EDIT 1041
#define IDC_INPUT_QUERY 1071

// Commands.
#define CMD_OPEN 40006
#define CMD_RELOAD 40007
#define CMD_COPY_LOCATION 40008
#define CMD_OPEN_LOCATION 40009
#define CMD_SAVE 40010
#define CMD_SAVE_AS 40011
#define CMD_EXIT 40012
#define CMD_RECENT_FIRST 40020
#define CMD_RECENT_LAST 40035
#define CMD_RECENT_CLEAR 40036
#define CMD_LAUNCH_EASEL 40040
#define CMD_LAUNCH_GALLERY 40041
#define CMD_LAUNCH_BATCHER 40042
#define CMD_COPY 40050
#define CMD_SEND_TO_EASEL 40051
#define CMD_UI_ANIMATION 40060
#define CMD_TRANSPARENCY_OFF 40061
#define CMD_TRANSPARENCY_LOW 40062
#define CMD_TRANSPARENCY_MEDIUM 40063
#define CMD_TRANSPARENCY_HIGH 40064
#define CMD_ZOOM_400 40070
#define CMD_ZOOM_200 40071
#define CMD_ZOOM_100 40072
#define CMD_ZOOM_50 40073
#define CMD_ZOOM_25 40074
#define CMD_ZOOM_CUSTOM 40076
#define CMD_ZOOM_FIT 40077
#define CMD_WINDOW_CURVES 40080
#define CMD_WINDOW_CAMERA 40081
#define CMD_WINDOW_SHARPNESS 40082
#define CMD_DOCK_ALL 40083
#define CMD_WINDOW_MARKUP 40084
#define CMD_ABOUT 40090
#define CMD_HELP_CONTENTS 40091
#define CMD_HELP_CAMERA 40092
#define CMD_HELP_ADJUSTMENTS 40093
#define CMD_PLUGIN_MANAGER 40094
#define CMD_FILE_ASSOCIATIONS 40095
#define CMD_LANGUAGE 40096
#define CMD_OTHER_SETTINGS 40097
#define CMD_FIND_UPDATES 40098
