#pragma once

// Ids of the program's resources and of the main window's controls.

constexpr int IDR_MAINFRAME = 2;
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_MAIN = 102;

constexpr int IDC_CURRENT_FILE = 1000;
constexpr int IDC_URL_LIST = 1001;
constexpr int IDC_DESCRIPTION = 1002;
constexpr int IDC_BROWSE = 1003;
constexpr int IDC_UPDATE_DESC = 1004;
constexpr int IDC_DELETE = 1005;
constexpr int IDC_BEEP = 1006;

constexpr unsigned IDS_APP_TITLE = 57344;
constexpr unsigned IDS_FILE_FILTER = 61204;
