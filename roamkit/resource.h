// Resource ids of roamkit, grouped by dialog.
#pragma once

#define IDI_ROAMKIT 101

// Wizard dialog
#define IDD_WIZARD 103
#define IDC_COPY_RESOURCES 1001
#define IDC_BROWSE 1002
#define IDC_DESTINATION 1003

// Progress dialog (the build log)
#define IDD_PROGRESS 104
#define IDC_LOG 1004
