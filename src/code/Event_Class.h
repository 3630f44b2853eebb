// CEvent: one event handler of an object or a timeline moment: the code unit
// that runs for it.
#pragma once
#include <cstdint>

#include "code/LinkRecord.h"

class CCode;
class CInstance;

class CEvent {
public:
    CEvent() = default;
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;
    virtual ~CEvent();

    // Reads an event record (an action list {count; action offsets}) at an
    // absolute image offset: the first action's ninth word is the code index
    // of the handler. Offset 0 or an empty list leave the event without code.
    // False when the list or the action lies outside the image.
    bool Load(uint32_t recordOffset);
    // Nothing to prepare; always true.
    bool Prepare() { return true; }
    // Runs the handler's code for self with other, the action-relative flag
    // cleared during the call.
    void Execute(CInstance* self, CInstance* other);
    // The compiled routine Execute calls, for callers that run it directly;
    // null when the handler runs bytecode or nothing.
    TNativeRoutine CompiledRoutine() const;
    // The bytecode unit Execute runs, for callers that run it directly (see
    // Code_RunBytecode); null when the handler is compiled or runs nothing.
    CCode* Bytecode() const;
    // Clearing an event at run time keeps its handler: nothing to do.
    void Clear() {}

    CCode* code = nullptr;  // owned
    const char* name = nullptr;
};
