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

// The tool windows' buttons (image buttons, pictures from bitmap IDB_BUTTONS).
#define IDC_TOOL_APPLY 1061
#define IDC_TOOL_RESET 1062
#define IDC_TOOL_HELP 1063

// The sharpness window.
#define IDD_SHARPNESS 124
#define IDC_SHARPNESS_SLIDER 1001
#define IDC_SHARPNESS_LABEL 1071

// The curves window: the curve editor and the channel boxes.
#define IDD_CURVES 125
#define IDC_CURVE_EDITOR 1100
#define IDC_CURVE_RED 1011
#define IDC_CURVE_GREEN 1012
#define IDC_CURVE_BLUE 1013

// The mark-up window.
#define IDD_MARKUP 121
#define IDC_MARKUP_EDIT 1041
#define IDC_MARKUP_PICTURE 1073

// The camera setup window and its five pages.
#define IDD_CAMERA_SETUP 130
#define IDC_PAGE_LIST 1050
#define IDD_PAGE_WHITE_BALANCE 131
#define IDD_PAGE_INTERPOLATION 132
#define IDD_PAGE_GAMMA 133
#define IDD_PAGE_PROCESSING 134
#define IDD_PAGE_DEAD_PIXELS 135
// Controls of the pages (each page uses the ones it needs).
#define IDC_CHECK_1 1011
#define IDC_CHECK_2 1012
#define IDC_CHECK_3 1013
#define IDC_CHECK_4 1014
#define IDC_CHECK_5 1015
#define IDC_CHECK_6 1016
#define IDC_RADIO_1 1021
#define IDC_RADIO_2 1022
#define IDC_RADIO_3 1023
#define IDC_RADIO_4 1024
#define IDC_RADIO_5 1025
#define IDC_EDIT_1 1041
#define IDC_EDIT_2 1042
#define IDC_EDIT_3 1043
#define IDC_EDIT_4 1044
#define IDC_EDIT_5 1045
#define IDC_EDIT_6 1046
#define IDC_EDIT_7 1047
#define IDC_EDIT_8 1048
#define IDC_HIGHLIGHT_LIST 1050
#define IDC_SPIN_RED 1055
#define IDC_SPIN_BLUE 1056
#define IDC_BROWSE_DEAD_PIXELS 1061
#define IDC_BROWSE_DARK_FRAME 1062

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
