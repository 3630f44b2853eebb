// Cameras and the camera manager: ids, the table and copies. Matrices,
// following and drawing through a camera are added with the view built-ins.
#pragma once
#include <cstdint>

class CInstance;

class CCamera {
public:
    int32_t GetID() const { return id; }
    bool Is2D() const { return is2D != 0; }

    int32_t id = -1;
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float speedX = 0, speedY = 0;
    float borderX = 0, borderY = 0;
    float angle = 0;
    int32_t target = -1;
    int32_t beginScript = -1, endScript = -1, updateScript = -1;
    uint8_t is2D = 1;
    uint8_t dirty = 0;
};

// The view entry of a room in the image: fourteen i32 words.
struct RoomViewEntry {
    int32_t visible, xview, yview, wview, hview, xport, yport, wport, hport, hborder, vborder, hspeed, vspeed, object;
};

class CCameraManager {
public:
    ~CCameraManager();

    CCamera* CreateCamera();
    // A 2D camera from a room's view entry; null for a null entry.
    CCamera* CreateCameraFromView(const RoomViewEntry* view);
    // A copy of another camera's settings; null when no camera has that id.
    CCamera* CloneCamera(int32_t id);
    void DestroyCamera(int32_t id);
    int32_t FindIndex(int32_t id);
    CCamera* GetCamera(int32_t id);
    // The camera being drawn through (null when none). An id of -1 clears it;
    // an id of no camera leaves it as it was.
    void SetActiveCamera(int32_t id);
    CCamera* GetActiveCamera() const { return m_active; }
    // Frees every camera; ids start again from 0.
    void Clear();
    // The instance camera scripts run on: made at room start, deleted at room end.
    void CreateScriptInstance();
    void DestroyScriptInstance();
    CInstance* ScriptInstance() const { return m_scriptInstance; }
    int32_t Count() const { return m_count; }

private:
    int32_t m_nextId = 0;
    CCamera* m_active = nullptr;
    CInstance* m_scriptInstance = nullptr;
    CCamera** m_cameras = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_lastFound = 0;
};
extern CCameraManager g_CameraManager;
