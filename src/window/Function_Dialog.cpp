/*
 * Runs the message, question, input and login dialogs that scripts ask for, either blocking or
 * queued. The blocking bodies go through RunModal and use its answer at once. The asynchronous
 * ones put a DialogRequest on s_dialogs and return its id; dialogs are shown one at a time, oldest
 * first. CompleteShown stores the answer in the pending request under the lock and marks it done.
 * The request's completion routine then builds the map for the script and calls Dialog_Finish,
 * which unlinks the request and shows the next.
 */
#include "window/Function_Dialog.h"

#include "base/LayerHooks.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/DsMapBuilders.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "base/RValue_Getters.h"
#include "base/RunFlags.h"
#include "base/Support_Data_Structures.h"
#include "base/Text.h"
#include "graphics/GR_Device.h"
#include "host/Dialog.h"
#include "io/AsyncMap.h"
#include "io/HTTP_Request.h"
#include "window/BuiltinTables.h"
#include "window/GameWindow.h"
#include "window/Input.h"

namespace {

// A queued asynchronous dialog. Its answer comes back in the base fields:
// http_status the status, buffer the text, received its length.
struct DialogRequest : HTTP_REQ_CONTEXT {
    DialogRequest(PlayerDialogKind dialogKind, HTTP_COMPLETION_ROUTINE completion)
        : HTTP_REQ_CONTEXT(nullptr, 0, completion, nullptr, nullptr, false), kind(dialogKind) {
        // Marks the record as a dialog, so that FindPending can tell it from the other requests in
        // the shared list.
        reserved = 1;
    }
    DialogRequest* queueNext = nullptr;  // the next older request
    PlayerDialogKind kind;
    PlayerDialogRequest shown;
};

// The game's asynchronous dialogs (the requests belong to the async list).
struct DialogRun {
    DialogRequest* queue = nullptr;  // newest at the head; only the tail is on screen
    bool asyncMark = false;          // set while the one on screen waits for its answer
    int32_t currentId = -1;
    PlayerDialogKind currentKind = PlayerDialogKind::MESSAGE;
};
DialogRun s_dialogs;

std::string ValueText(const RValue& value) {
    int capacity = 64;
    char* start = (char*)MEM_ALLOC((size_t)capacity);
    char* write = start;
    *write = 0;
    RValueToString(write, start, capacity, value);
    // The length is how far write has moved from start; the block is freed after the string has
    // its copy.
    std::string text(start, (size_t)(write - start));
    MEM_FREE(start);
    return text;
}

// The text of any argument; legacy data writes line breaks as '#'.
std::string MessageText(int argc, RValue* args, int index) {
    if (index >= argc) return {};
    std::string text = ValueText(args[index]);
    if (!g_IsVersion2 && !text.empty()) {
        HashNewlines(text.data());
        // The replacement edits the characters in place, so the string's size must be brought back
        // in line with the terminator.
        text.resize(strlen(text.c_str()));  // bytes, not characters
    }
    return text;
}

std::string PromptText(int argc, RValue* args, int index) {
    const char* prompt = ArgString(argc, args, index);
    // A std::string must not be built from a null pointer, so a missing text becomes an empty one.
    return prompt ? prompt : "";
}

std::string Caption() {
    const char* caption = Window_GetCaption();
    return caption ? caption : "";
}

// The leading number of a text ("12abc" is 12); 0 when it starts with none.
double TextNumber(const std::string& text) {
    const char* p = text.c_str();
    while (*p == ' ' || *p == '\t') ++p;
    const char* digits = (*p == '+' || *p == '-') ? p + 1 : p;
    // Without this check strtod would also accept words such as "inf" and "nan"; here they give 0.
    // "-.5" passes and gives -0.5, while "-x" and "." give 0.
    if (!(isdigit((unsigned char)*digits) || (*digits == '.' && isdigit((unsigned char)digits[1])))) return 0.0;
    return strtod(p, nullptr);
}

PlayerDialogAnswer RunModal(PlayerDialogKind kind, std::string text, std::string defaultText = {}) {
    GR_D3D_ApplyPendingReset();
    // The hook is told before and after the dialog; a return added between the two calls would
    // leave the debugger in its modal state.
    g_BaseHooks.debuggerModalDialog(true);
    PlayerDialogAnswer answer = PlayerDialog_Run({kind, Caption(), std::move(text), std::move(defaultText), {}});
    g_BaseHooks.debuggerModalDialog(false);
    return answer;
}

DialogRequest* FindPending(int32_t id) {
    for (HTTP_REQ_CONTEXT* record = g_AsyncRequests.pending; record; record = record->next) {
        // The cast holds just for records made as DialogRequest, which is what reserved 1 stands
        // for. Callers hold the DsMutexLock while they walk the list and use the result.
        if (record->id == id && record->reserved == 1) return static_cast<DialogRequest*>(record);
    }
    return nullptr;
}

// The answer's bytes go in a buffer of their own length + 1, however long.
void StoreAnswer(DialogRequest* request, const std::string& text) {
    MEM_FREE(request->buffer);
    request->buffer_size = (int32_t)text.size() + 1;
    request->buffer = (uint8_t*)MEM_ALLOC((size_t)request->buffer_size);
    memcpy(request->buffer, text.c_str(), text.size() + 1);
}

void Dialog_CompleteRequest(int32_t id, int32_t status, const std::string& text) {
    DsMutexLock lock;
    DialogRequest* request = FindPending(id);
    if (!request) return;  // no longer pending: the answer is dropped
    StoreAnswer(request, text);
    request->http_status = status;
    // Counts the terminator, unlike a login's received, which is the length of the name alone.
    request->received = (int32_t)text.size() + 1;
    // Set last, when buffer, status and length are in place.
    request->state = HTTP_REQ_STATE_DONE;
}

// The text is "name#password"; the name ends at userLength.
void Dialog_CompleteLogin(int32_t id, int32_t userLength, const std::string& text) {
    DsMutexLock lock;
    DialogRequest* request = FindPending(id);
    if (!request) return;
    StoreAnswer(request, text);
    // For "ann#pw" with userLength 3 the '#' at byte 3 becomes a terminator, received is 3,
    // http_status 4 and buffer_size 7. Cancel passes 0 and an empty text, which leaves the status
    // 0.
    request->http_status = userLength;
    request->received = userLength;
    if (userLength != 0) {
        request->buffer[userLength] = 0;
        request->http_status = userLength + 1;
    }
    request->state = HTTP_REQ_STATE_DONE;
}

void Dialog_ShowNext();

// Hands the player's answer to the request on screen.
void CompleteShown(PlayerDialogKind kind, const PlayerDialogAnswer& answer) {
    // Without a dialog waiting, the answer is ignored, so a second answer for the same dialog has
    // no effect.
    if (!s_dialogs.asyncMark) return;
    s_dialogs.asyncMark = false;  // cleared here, so no later modal dialog answers for it
    switch (kind) {
    case PlayerDialogKind::INPUT: Dialog_CompleteRequest(s_dialogs.currentId, answer.ok ? 1 : 0, answer.ok ? answer.text : ""); break;
    // Yes is sent as the text "1", which the shared input completion turns into the value 1; no
    // sends an empty text, which becomes 0.
    case PlayerDialogKind::QUESTION: Dialog_CompleteRequest(s_dialogs.currentId, answer.ok ? 1 : 0, answer.ok ? "1" : ""); break;
    // A message has no cancelled state: however it is closed, the status is 1.
    case PlayerDialogKind::MESSAGE: Dialog_CompleteRequest(s_dialogs.currentId, 1, "OK"); break;
    case PlayerDialogKind::LOGIN:
        if (answer.ok) {
            // The name's length travels beside the joined text, so a '#' inside the name or the
            // password does not move the split.
            Dialog_CompleteLogin(s_dialogs.currentId, (int32_t)answer.text.size(), answer.text + "#" + answer.second);
        } else {
            Dialog_CompleteLogin(s_dialogs.currentId, 0, "");
        }
        break;
    }
}

// The callback receives the answer alone, so the kind comes from what ShowRequest noted.
void OnModelessAnswer(const PlayerDialogAnswer& answer) { CompleteShown(s_dialogs.currentKind, answer); }

// Shows the oldest request in a window of its own and lets the game run on;
// the answer arrives while the window messages are pumped. Scripted answers
// come at once; a window that cannot open answers Cancel.
void ShowRequest(DialogRequest* request) {
    // Noted before the dialog opens, because a scripted answer or a failed opening completes
    // inside this call, and CompleteShown does nothing unless the mark is set.
    s_dialogs.asyncMark = true;
    s_dialogs.currentId = request->id;
    s_dialogs.currentKind = request->kind;
    if (PlayerDialog_Scripted()) {
        CompleteShown(request->kind, PlayerDialog_Run(request->shown));
    } else if (!Host_OpenModelessDialog(request->shown, OnModelessAnswer)) {
        CompleteShown(request->kind, PlayerDialogAnswer{});
    }
}

DialogRequest* Oldest() {
    // New requests go in at the head, so the oldest is at the tail; an empty queue gives null.
    DialogRequest* request = s_dialogs.queue;
    while (request && request->queueNext) request = request->queueNext;
    return request;
}

void Dialog_ShowNext() {
    if (DialogRequest* request = Oldest()) {
        if (request->kind == PlayerDialogKind::QUESTION) PumpMessages();
        ShowRequest(request);
    }
}

// Unlinks the delivered request and shows the next one.
void Dialog_Finish(HTTP_REQ_CONTEXT* record) {
    // Walks the links rather than the requests, so the head is removed like the others; an id that
    // is not queued changes nothing. The request itself is not freed here.
    for (DialogRequest** link = &s_dialogs.queue; *link; link = &(*link)->queueNext) {
        if ((*link)->id == record->id) {
            *link = (*link)->queueNext;
            break;
        }
    }
    Dialog_ShowNext();
}

std::string AnswerText(const HTTP_REQ_CONTEXT* record) {
    if (!record->buffer || record->received <= 0) return {};
    // received limits the scan and strnlen drops the counted terminator: "OK" has received 3 and
    // gives two characters.
    return std::string((const char*)record->buffer, strnlen((const char*)record->buffer, (size_t)record->received));
}

// Serves input and question dialogs. The map holds the answer both as text and as a number, so
// "12abc" gives result "12abc" and value 12.
int32_t Dialog_InputCompletion(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    const std::string text = AnswerText(record);
    *map = AsyncMap_Create(
        {{"id", record->id}, {"result", text.c_str()}, {"value", TextNumber(text)}, {"status", record->http_status}});
    // Called once the map is built, as it may put the next dialog on screen straight away.
    Dialog_Finish(record);
    return ASYNC_SUBTYPE_DIALOG;
}

int32_t Dialog_MessageCompletion(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    *map = AsyncMap_Create({{"id", record->id}, {"status", record->http_status}});
    Dialog_Finish(record);
    return ASYNC_SUBTYPE_DIALOG;
}

int32_t Dialog_LoginCompletion(HTTP_REQ_CONTEXT* record, void*, int32_t* map) {
    const char* bytes = record->buffer ? (const char*)record->buffer : "";
    const int32_t received = record->received;
    const std::string user(bytes, (size_t)received);
    // buffer_size - 1 is the length of the whole text. For "ann#pw" that is 6, more than received
    // 3, so the password starts at byte 4. A cancelled login has 0 against 0 and gives an empty
    // password.
    const bool hasPassword = record->buffer_size - 1 > received;
    const std::string password = hasPassword ? std::string(bytes + received + 1) : std::string();
    *map = AsyncMap_Create({{"id", record->id},
                            {"username", user.c_str()},
                            {"password", password.c_str()},
                            {"status", record->http_status}});
    Dialog_Finish(record);
    return ASYNC_SUBTYPE_DIALOG;
}

HTTP_COMPLETION_ROUTINE CompletionOf(PlayerDialogKind kind) {
    switch (kind) {
    case PlayerDialogKind::MESSAGE: return Dialog_MessageCompletion;
    case PlayerDialogKind::LOGIN: return Dialog_LoginCompletion;
    // Input and question dialogs share this routine.
    default: return Dialog_InputCompletion;
    }
}

int32_t Dialog_Queue(PlayerDialogRequest shown) {
    GR_D3D_ApplyPendingReset();
    DialogRequest* request;
    {
        // The lock covers making and filling the request and is released before Dialog_ShowNext,
        // which may reach a completion that takes the lock itself.
        DsMutexLock lock;
        request = new DialogRequest(shown.kind, CompletionOf(shown.kind));
        request->shown = std::move(shown);
    }
    // Read before the push: the request is shown at once just when nothing was queued. Otherwise
    // an older dialog is still unanswered or undelivered, and Dialog_Finish will get to this one
    // later.
    const bool wasEmpty = s_dialogs.queue == nullptr;
    request->queueNext = s_dialogs.queue;
    s_dialogs.queue = request;
    // Copied first, so the request is not touched again after showing it, which may already have
    // completed it.
    const int32_t id = request->id;
    if (wasEmpty) Dialog_ShowNext();
    return id;
}

}  // namespace

void F_ShowMessage(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RunModal(PlayerDialogKind::MESSAGE, MessageText(argc, args, 0));
    IO_Clear();
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const bool yes = RunModal(PlayerDialogKind::QUESTION, MessageText(argc, args, 0)).ok;
    IO_Clear();
    SetReal(result, yes ? 1.0 : 0.0);
}

void F_GetString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The default goes through MessageText, which turns a value of another type into text, so a
    // script may pass the number 5 and see "5" in the field.
    const PlayerDialogAnswer answer =
        RunModal(PlayerDialogKind::INPUT, PromptText(argc, args, 0), MessageText(argc, args, 1));
    IO_Clear();
    // Cancel and an empty entry both give the script an empty string.
    ZZCreateString(result, answer.ok ? answer.text.c_str() : "");
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const PlayerDialogAnswer answer =
        RunModal(PlayerDialogKind::INPUT, PromptText(argc, args, 0), MessageText(argc, args, 1));
    IO_Clear();
    // Cancel leaves result as it came in. The number is not rounded: "3.7" gives 3.7.
    if (answer.ok) SetReal(result, TextNumber(answer.text));
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The script keeps this id and compares it with the "id" entry of the map that later brings
    // the answer.
    SetReal(result, Dialog_Queue({PlayerDialogKind::MESSAGE, Caption(), MessageText(argc, args, 0), {}, {}}));
    IO_Clear();
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, Dialog_Queue({PlayerDialogKind::QUESTION, Caption(), MessageText(argc, args, 0), {}, {}}));
    IO_Clear();
}

void F_GetStringAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetReal(result, Dialog_Queue({PlayerDialogKind::INPUT, Caption(), PromptText(argc, args, 0),
                                  MessageText(argc, args, 1), {}}));
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // The caption is fixed and there is no message text. The first argument takes the default
    // text's place, and the second goes in the last field, which the other kinds leave empty.
    SetReal(result, Dialog_Queue({PlayerDialogKind::LOGIN, "Login", {}, PromptText(argc, args, 0),
                                  PromptText(argc, args, 1)}));
}

void Dialog_ClearQueue() {
    Host_CloseModelessDialog();
    // Forgets the queue without deleting the requests, which the async list owns. With asyncMark
    // back to false, a late answer is ignored.
    s_dialogs = DialogRun{};
}

std::span<const BuiltinRow> DialogBuiltinRows() {
    // get_integer_async shares the body of get_string_async, because the answer's map carries the
    // number beside the text.
    static const BuiltinRow rows[] = {
        {"action_message", F_ShowMessage, 1, 0},
        {"action_if_question", F_ShowQuestion, 1, 0},
        {"show_message", F_ShowMessage, 1, 0},
        {"show_question", F_ShowQuestion, 1, 0},
        {"show_message_async", F_ShowMessageAsync, 1, 0},
        {"show_question_async", F_ShowQuestionAsync, 1, 0},
        {"get_integer", F_GetInteger, 2, 0},
        {"get_integer_async", F_GetStringAsync, 2, 0},
        {"get_string", F_GetString, 2, 0},
        {"get_string_async", F_GetStringAsync, 2, 0},
        {"get_login_async", F_GetLoginAsync, 2, 0},
    };
    return rows;
}
