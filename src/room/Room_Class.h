// A room: the live copy the game runs in.
#pragma once

class CInstance;

class CRoom {
public:
    // Active instances, linked through CInstance::next.
    CInstance* m_pFirstActive = nullptr;
    // A persistent room's live copy survives leaving it.
    bool m_persistent = false;
};
