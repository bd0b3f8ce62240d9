// Sends one score record to the score server and reads back the
// submission's id. The result dialog's "Submit" collects the inputs and
// calls this on the UI thread.
#pragma once

#include "score_server.h"
#include "score_transport.h"
#include "submit_record.h"

#include <cstddef>

// Builds the record (the password only when the server is reached over
// https; over plain http its field is empty and a log line says why),
// scrambles it with server.key, sends it and reads the reply. True when a
// reply with a 2xx status came back: id[idSize] then holds the text between
// its first brackets, or is empty when the reply has none. False after any
// failure (an invalid server setting, a record too long, a network step
// that failed or took too long, a status other than 2xx), each written to
// `log`.
bool SendScoreSubmission(const SubmissionInputs &inputs, const ScoreServer &server,
                         const SubmitTimeouts &timeouts, OnlineLog log, char *id, std::size_t idSize);
