// Resource and control ids of VexaEmberon's resources, shared by the
// resource script and the code. Plain #defines: the resource compiler reads
// this file too.
#ifndef VEXA_LEGACY_RESOURCE_IDS_H
#define VEXA_LEGACY_RESOURCE_IDS_H

// Dialogs.
#define IDD_RESULT 132
#define IDD_FUR_MAPS 163
#define IDD_PARTICLE_COUNT 175

// The GPU monitor utility, carried as raw data and written out to start it.
#define IDR_GPU_MONITOR_UTILITY 1168

// Result dialog (IDD_RESULT).
#define IDC_RESULT_SCORE 1019
#define IDC_RESULT_BUILD 1047
#define IDC_RESULT_NICKNAME 1085
#define IDC_RESULT_EMAIL 1086
#define IDC_RESULT_PASSWORD 1087
#define IDC_RESULT_SUBMIT 1100
#define IDC_RESULT_INFO 1125
#define IDC_RESULT_NICKNAME_LABEL 1133
#define IDC_RESULT_ONLINE_SCORES 1140
#define IDC_RESULT_EMAIL_LABEL 1163
#define IDC_RESULT_PASSWORD_LABEL 1164
#define IDC_RESULT_CREATE_ACCOUNT 1165
#define IDC_RESULT_ACCOUNT_LABEL 1167

// Fur maps dialog (IDD_FUR_MAPS).
#define IDC_FUR_PICK_COLOR_MAP 1100
#define IDC_FUR_PICK_BKG_MAP 1101
#define IDC_FUR_COLOR_MAP_PATH 1109
#define IDC_FUR_BKG_MAP_PATH 1110

// Particle-count dialog of the fractal flame (IDD_PARTICLE_COUNT).
#define IDC_PARTICLE_COUNT 1161

#endif
