// The score file "./Emberon_Scores.csv": one header line when the file is
// created, then one row per program run that completed a benchmark with
// score logging on. Line ends are CR LF; texts are the program's 8-bit texts
// (the degree sign is the single byte 0xB0).
#pragma once

#include "run_options.h"

#include <string>

struct SystemInfo;

// The header line including its CR LF.
extern const char kScoreFileHeader[];

// One row, without its line end: test name, renderer, driver, GPU and memory
// clock, MSAA samples, client size, fullscreen, time-based, maximum time,
// score, GPU temperatures at start, end and maximum, average, minimum and
// maximum FPS.
std::string FormatScoreRow(const char *testName, const SystemInfo &system,
                           const RunParameters &params, const RunResults &results);

// True when the exit should append a row: a benchmark run (run mode 1) with
// score logging on that completed a benchmark (RunResults::benchmarkDone or
// benchmarkCompleted set).
bool ShouldAppendScoreRow(const StartupOptions &options, const RunParameters &params,
                          const RunResults &results);

// Appends `row` and CR LF to the file at `path`, creating the file with its
// header first when it does not exist. False when the file cannot be created
// or written (the caller goes on without it).
bool AppendScoreRow(const char *path, const std::string &row);

// The file name the program writes, relative to its folder.
extern const char kScoreFileName[];
