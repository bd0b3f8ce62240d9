// The result dialog's "Submit": gathers the score record's inputs from the
// program's records and the dialog's form, and sends them to the score
// server named by the settings. UI thread.
#pragma once

#include <windows.h>

#include "score_submission.h"

#include <string>
#include <vector>

// The record's inputs from the program's records: after a 3D test (one is
// current) its API code, frame count, id and score parameters, else the
// run options and results and the Zelbench results; the GPU table, the
// primary adapter and the system facts. `gpus` keeps the GPU records that the inputs point to.
SubmissionInputs CollectSubmissionInputs(std::vector<SubmitGpu> &gpus);

// Reads the form (nickname, e-mail and password edits, at most 31
// characters each), keeps a typed e-mail in the option
// submit_score_user_email and sends the record. True when the server
// took it: id[idSize] then holds the submission id (empty when the reply
// named none). False after any failure, which the log explains.
bool SubmitOnlineScore(HWND dialog, char *id, int idSize);

// The score page of one submission; empty when the id is not a decimal
// number.
std::string SubmissionPageUrl(const char *id);

// How long each network step of a submission may take.
extern SubmitTimeouts g_submitTimeouts;
