// The sender's side of the dispatcher protocol: finding, starting and
// waking the session's dispatcher, and handing it requests and posts.
//
// Two transports reach a dispatcher, tried by the same search: its hidden
// main window (class DispatcherObjectNames.DispWndClass; requests as
// WM_COPYDATA, posts as window messages) and its named pipe (the product's
// PipeName with "_%08X" of the session; requests as one message of the
// DWORD request code and the payload, replies read from the pipe, posts as
// one 12-byte message of message, wParam and lParam).
//
// Trust: a pipe name is open to every process of the computer, in every
// session (and the name of session -1 is the same for all of them), so the
// search keeps a pipe only when the system says that its server runs as the
// calling thread's user (GetNamedPipeServerProcessId and that process's
// token), before anything is sent; another user's server is no dispatcher
// (ERROR_ACCESS_DENIED). Replies are checked for their length before use,
// and a text reply (requests 200 and 201) must end within what was read;
// what a text names is the caller's to check. A pipe opened by the search
// gives up a reply after kDispatcherReplyTimeout milliseconds
// (ERROR_SEM_TIMEOUT), and a send to the window gives up after as long, so
// a hung or dying dispatcher ends a request with result 7 instead of
// blocking.
//
// Deadlines are kept as tick counts and compared by their signed
// difference, so a wait that spans the wrap of GetTickCount ends on time.
//
// No state is kept between calls. The search, the start and the sends
// block the calling thread; the search dispatches the thread's messages
// between its rounds (a WM_QUIT met ends it with 0 and stays posted).
// Any thread.
#pragma once

#include "platform/base/types.h"

// Request codes.
constexpr DWORD DISPCMD_STARTDOC = 1;         // payload VqStartDoc; DWORD reply
constexpr DWORD DISPCMD_ENDDOC = 2;           // payload VqEndDoc; DWORD reply
constexpr DWORD DISPCMD_ABORTDOC = 3;         // payload the DWORD job id; DWORD reply
constexpr DWORD DISPCMD_GETOUTPUTFILE = 200;  // pipe only; UTF-16 path reply
constexpr DWORD DISPCMD_GETUSERHIVE = 201;    // pipe only; UTF-16 key name reply

// Results of SendToDispatcher and PostToDispatcher.
constexpr int kDispatchDone = 0;
constexpr int kDispatchNoDispatcher = 6;
constexpr int kDispatchFailed = 7;

// How long one try to open the pipe waits for a free instance.
constexpr DWORD kPipeOpenWait = 500;
// The pause between two rounds of a search that found nothing to wait on.
constexpr DWORD kDispatcherSearchPause = 50;
// How long a pipe opened by the search, or a send to the window, waits for
// each reply.
constexpr DWORD kDispatcherReplyTimeout = 30000;
// How long StartDispatcher waits for the dispatcher it started.
constexpr DWORD kDispatcherStartWait = 30000;
constexpr int kDispatcherStartAttempts = 3;
// The size of a command line of BuildDispatcherCommandLine, in characters.
constexpr int kDispatcherCommandLineSize = 260;
// The largest reply a dispatcher sends, in bytes.
constexpr DWORD kMaxDispatcherReply = 2048;

// The pipe names the search tries for `pipeBase` in a session: name 1 is
// pipeBase + "_%08X" of the session id; with Terminal Services loaded and
// session 0, name 2 is the name for session -1 ("_FFFFFFFF"), where a
// dispatcher that could not learn its session listens; else `name2` is
// empty. Both buffers hold MAX_PATH characters; returns the number of names.
int MakeDispatcherPipeNames(LPCTSTR pipeBase, bool servicesLoaded, DWORD sessionId, LPTSTR name1, LPTSTR name2);
// The same for the session of this process (the names a dispatcher of this
// session listens under, name 1 first).
int GetDispatcherPipeNames(LPCTSTR pipeBase, LPTSTR name1, LPTSTR name2);

// Looks for the window of class `cls` (null or empty: none) and the pipe of
// `pipeBase` (null or empty: none) until `timeout` milliseconds have passed
// (0: one look, which waits up to kPipeOpenWait for a busy pipe). With
// `outPipe` the pipe is opened (up to kPipeOpenWait per try, never past the
// timeout) and kept only when its server runs as this user, else only its
// existence is tested. 1 when what was asked for was
// found (a wanted window; an opened pipe when a pipe handle is wanted; a
// window when no pipe handle is wanted; the pipe when no window is wanted),
// with the window and the pipe handle (the caller's, to close) stored in the
// out variables given; else 0 and both cleared.
int FindDispatcher(LPCTSTR cls, LPCTSTR pipeBase, DWORD timeout, HWND* outWindow, HANDLE* outPipe);
// FindDispatcher with the dispatcher's window class and the product's pipe.
int LocateDispatcher(DWORD timeout, HWND* outWindow, HANDLE* outPipe);
// 1 once the dispatcher's window or pipe exists.
int WaitForDispatcher(DWORD timeout);
// The dispatcher's window, or null.
HWND GetDispatcherWindow(DWORD timeout);
// Sets a timer of 0 ms (id 0, no procedure) on the dispatcher's window, so
// that it handles its waiting jobs at once: 1 when the window exists and the
// timer was set (which only a window of the calling thread allows), else 0.
int WakeDispatcher();

// Sends request `code` with its payload by the window when one is given,
// else by the pipe, and stores the DWORD reply (0 when there is none) in
// *outReply (may be null). kDispatchDone; kDispatchNoDispatcher after the
// error box 10066 when neither is given; kDispatchFailed (no box) when the
// pipe failed or the reply was not one DWORD, or the window did not answer
// within kDispatcherReplyTimeout (or is gone).
int SendToDispatcher(DWORD code, const void* payload, DWORD size, DWORD* outReply, HWND window, HANDLE pipe);
// Posts a message by the window, else writes the 12-byte post to the pipe;
// results as SendToDispatcher.
int PostToDispatcher(UINT message, WPARAM wParam, LPARAM lParam, HWND window, HANDLE pipe);

// Writes the request (DWORD code, then the payload) in one message and reads
// one reply into `reply` (`replySize` bytes, zero-filled first, so a shorter
// text reply is terminated); 1 when both succeeded and the reply was neither
// empty nor longer than `replySize` (a longer one is read to its end and
// refused), with its size in *replyRead when given; else 0.
int SendPipeRequest(HANDLE pipe, DWORD code, const void* payload, DWORD size, void* reply, DWORD replySize,
                    DWORD* replyRead = nullptr);
// SendPipeRequest with a reply of exactly one DWORD.
int SendPipeRequestDword(HANDLE pipe, DWORD code, const void* payload, DWORD size, DWORD* outReply);
// A request without payload whose reply is a UTF-16 text with its NUL
// (DISPCMD_GETOUTPUTFILE, DISPCMD_GETUSERHIVE) into `text` of `size`
// units: 1 when the reply was an even number of bytes whose text ends
// within them; else 0 and `text` empty.
int SendPipeTextRequest(HANDLE pipe, DWORD code, LPWSTR text, int size);

// The command line of the dispatcher program (ProductInfo.DispatcherProgram
// in the printer-driver folder) into `out` (kDispatcherCommandLineSize
// characters): the path in quotes, then a blank and `arguments` unless they
// are null or empty. The path is quoted also without arguments, so that a
// folder with blanks cannot name another program. Empty when the driver
// folder cannot be found: the program is never named by its bare name,
// which the system would look for beside the program that starts it.
void BuildDispatcherCommandLine(LPCTSTR arguments, LPTSTR out);
// With `out`: only builds the command line there and returns 1. Else starts
// the dispatcher (kDispatcherStartAttempts tries, quietly) and returns
// WaitForDispatcher(kDispatcherStartWait), or 0 when it did not start (or
// has no command line).
int StartDispatcher(LPCTSTR arguments, LPTSTR out);
