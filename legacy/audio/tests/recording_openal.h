// The test controls of the recording OpenAL32.dll (see
// recording_openal/recording_openal.cpp).
#pragma once

// Lets a test script and inspect playback through imported C functions that all work on one state
// inside the DLL.
#define RECORDING_IMPORT extern "C" __declspec(dllimport)

RECORDING_IMPORT void RecordingAl_Reset();
// Call after RecordingAl_Reset, which sets the step back to 0 (nothing fails); 3 makes
// alcOpenDevice return null.
RECORDING_IMPORT void RecordingAl_FailAt(int step);
RECORDING_IMPORT void RecordingAl_Consume(int count);
RECORDING_IMPORT int RecordingAl_UploadCount();
RECORDING_IMPORT const unsigned char *RecordingAl_Upload(int i, int *format, int *size, int *frequency);
RECORDING_IMPORT int RecordingAl_Errors();
RECORDING_IMPORT int RecordingAl_MaxQueued();
RECORDING_IMPORT float RecordingAl_LastGain();
RECORDING_IMPORT int RecordingAl_LiveObjects();
