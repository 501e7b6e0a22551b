// The numbers of Kivrel's resources.
#pragma once

#define IDD_CHUNKVIEW_DIALOG 102
#define IDR_MAINFRAME 128

#define IDS_PANE_FILE 101
#define IDS_PANE_SIZE 102
#define IDS_PANE_OFFSET 103

#define IDC_TREE 1000
