// The legacy program's message boxes. Each formats its text printf-style
// into 4096 bytes, writes it to the program log as one line (unchanged: a
// percent sign in the text stays a percent sign) and shows it in a box
// without owner. In an unattended run (common/unattended.h) no box is shown
// and the box's default button is the answer, so automated runs never wait.
// Any thread may call them; a box blocks only the calling thread.
#pragma once

constexpr int kMessageBoxTextSize = 4096;

// "Vexa Emberon Information", OK.
void ShowInfoBox(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
// "Vexa Emberon Error", OK.
void ShowErrorBox(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));
// "Vexa Emberon Question", Yes and No; returns IDYES or IDNO.
int AskQuestionBox(const char *format, ...) __attribute__((format(gnu_printf, 1, 2)));

// Points the unattended boxes' report lines at the program log.
void RouteUnattendedReportsToLog();
