// The numbers of Kivrel's resources.
#pragma once

#define IDD_CHUNKVIEW_DIALOG 102
#define IDD_FIND 103
#define IDR_MAINFRAME 128

#define IDS_PANE_FILE 101
#define IDS_PANE_SIZE 102
#define IDS_PANE_OFFSET 103

#define IDC_TREE 1000
#define IDC_DETAILS 1001
#define IDC_FIND_TEXT 1002

// Commands, from the keys (the main dialog's accelerators).
#define ID_EDIT_COPY 0xE122
#define ID_EDIT_FIND 0xE124
#define ID_EDIT_REPEAT 0xE128
#define ID_EDIT_FIND_PREVIOUS 32771
#define ID_VIEW_DETAILS 32772
