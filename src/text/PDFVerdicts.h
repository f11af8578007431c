#pragma once

#include <QString>
#include <functional>
#include <optional>

// What is known of PDF contents that the bounded PDF reader (PDFReading.h) did not get through,
// keyed by the content's SHA-256 (lower-case hex, as the file store writes it), so that a file renamed,
// copied or touched is still known and a file written anew is not.
//
// A single failure proves little: a reader killed by the kernel's out-of-memory killer or out of time
// on a busy machine says more about the machine than about the file. So a content on which a reader
// failed (a kept reader that had read other files first and then ended on it is replaced by a fresh one
// before its failure counts, PDFReading.h) counts as beyond the limits for the rest of this run of the
// program (nothing hands it to a reader again meanwhile, unless the user asks for it: retry()), and it
// is recorded for good only when a reader fails on it again, in a later run or in the attempt the user
// asked for, that reader being another process by then. A reader that could not be started, or that
// was stopped (by its caller, or because the program ends), says nothing about the file and is never
// reported here; no signal meant for the program ends a reader (BoundedProcess.h). The record is the
// file "tessora/pdfs-beyond-limits" in the user's cache folder, one line per content ("beyond <hash>"
// for good, "failed <hash>" after one failure); lines of any other form, such as those of earlier
// versions, which named files by path, size and time, are ignored and dropped at the next change.
//
// The key is the hash of the very bytes a reader is given, never a document row's content hash: the
// row keeps the hash the file had when it was stored, while the OCR's rewrite and the PDF highlights and
// notes change the stored file's bytes and not the row. So a file is hashed, but once per run: a hash
// is remembered for the file it was taken of as long as that stays as it was (contentHash), and the
// import hands on the hash it proved its copy by (rememberContentHash).
//
// All functions may be called on any thread; they never throw (a record that cannot be written keeps
// what is known for this run).
namespace tessora::PDFVerdicts {

// The SHA-256 of the content of the file at `path` (lower-case hex, as the file store writes it), by
// which the verdicts know it; empty when the file cannot be read (a reader then finds nothing either,
// and nothing is remembered). Read once per run: the hash of a file whose device, inode, size and times
// of modification and status change are as they were when it was hashed is given again without a read,
// unless the file had changed just before it was hashed (a write within the same tick of the file
// system's clock would then not show in its times).
// Ends without a hash (empty, nothing remembered) once `stopWanted` says yes.
QString contentHash(const QString& path, const std::function<bool()>& stopWanted = {});

// The hash contentHash gives without reading the file, when it has one; absent otherwise.
std::optional<QString> rememberedContentHash(const QString& path);

// The caller has just hashed the file at `path` as it is now, and nothing writes it in place (the file
// store's files are written whole and put in place): contentHash gives `contentHash` for it while it
// stays as it is.
void rememberContentHash(const QString& path, const QString& contentHash);

// Whether the content is known to be beyond the limits: recorded for good, or a fresh reader failed on
// it in this run.
bool isBeyondLimits(const QString& contentHash);

// A fresh reader failed on the content (out of time, out of memory, killed, crashed): beyond the limits
// for this run, and for good when it had failed in an earlier run too.
void recordFailure(const QString& contentHash);

// Forgets all that is known of the content, so that the next read tries it afresh (a re-extraction
// asked for by the user, a read that went through).
void forget(const QString& contentHash);

// Whether a reader failed on the content once (in this run or an earlier one) and not yet again: the
// failure may have been the machine's, and a later attempt may go through. False for a content
// recorded for good, and for one nothing is known of.
bool failedOnlyOnce(const QString& contentHash);

// The user asks for the content once more: a failure of this run no longer keeps it from the reader,
// and the next failure is final, as a failure in a later run would be. Nothing changes for a content
// recorded for good or not known to have failed.
void retry(const QString& contentHash);

namespace detail {
// Reads the record again as a new run of the program would; what failed in this run counts as failed
// in an earlier one from then on. For tests.
void beginRun();
}  // namespace detail

}  // namespace tessora::PDFVerdicts
