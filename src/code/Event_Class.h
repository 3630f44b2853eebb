// CEvent: one event handler of an object or a timeline moment: the code unit
// that runs for it.
#pragma once
#include <cstdint>

#include "code/Code_Main.h"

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
    // What the handler runs, looked up by the event dispatch that runs it.
    RunnableCode Runnable() const { return RunnableCode::Of(code); }
    // Clearing an event at run time keeps its handler: nothing to do.
    void Clear() {}

    CCode* code = nullptr;  // owned
    const char* name = nullptr;
};
