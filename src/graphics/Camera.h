// Cameras and the camera manager. A camera keeps its view and projection
// matrices (row vectors on the left, as on the device) with their product and
// the three inverses, the world rectangle it shows and how it follows an
// instance. The manager owns every camera, hands out ids in ascending order
// and knows the camera being drawn through.
#pragma once
#include <cstdint>

class CInstance;
class IBuffer;
struct BufferItemReader;

// The size of one camera record in a saved state.
constexpr int CAMERA_RECORD_BYTES = 448;
// Targets from this value up are instance ids; smaller ones object indices.
constexpr int32_t CAMERA_TARGET_FIRST_INSTANCE_ID = 100000;

class CCamera {
public:
    CCamera();

    int32_t GetID() const { return id; }
    float GetViewX() const { return viewX; }
    float GetViewY() const { return viewY; }
    float GetViewWidth() const { return viewWidth; }
    float GetViewHeight() const { return viewHeight; }
    void SetViewX(float value) { viewX = value; }
    void SetViewY(float value) { viewY = value; }
    void SetViewWidth(float value) { viewWidth = value; }
    void SetViewHeight(float value) { viewHeight = value; }
    void SetViewAngle(float value) { angle = value; }
    bool IsDirty() const { return dirty != 0; }
    bool Is2D() const { return is2D != 0; }
    // An orthographic projection leaves element [2][3] at exactly 0.
    bool IsOrthographic() const { return projection[11] == 0.0f; }

    void GetViewProjMatrix(float* out) const;
    void GetInvViewProjMatrix(float* out) const;
    // Store a matrix and bring the product, the inverses and the 2D flag up
    // to date; a singular matrix's inverse is the matrix itself.
    void SetViewMatrix(const float* m);
    void SetProjMatrix(const float* m);
    // View and projection for the rectangle centred on (cx, cy).
    void Build2DView(float cx, float cy);
    void Build3DView(float cx, float cy);
    // Rebuilds around the rectangle's centre, orthographic or perspective as
    // the current projection is.
    void RebuildFromRectangle();

    // Makes the device draw through this camera (the active camera stays).
    void Apply();
    // Runs the update script, or follows the target, or rebuilds a dirty
    // rectangle. Needs a current room for following. Update, Follow,
    // RunScript and CreateScriptInstance read the world: they live with the
    // room (room/Camera_Follow.cpp).
    void Update();
    void RunScript(int32_t script);
    void RunBeginScript() { RunScript(beginScript); }
    void RunEndScript() { RunScript(endScript); }

    void Serialise(IBuffer* buffer) const;
    // A stream that ends early leaves the rest of the record 0.
    void Deserialise(BufferItemReader& reader);

    int32_t id;
    float projection[16];
    float view[16];
    float viewProjection[16];
    float inverseProjection[16];
    float inverseView[16];
    float inverseViewProjection[16];
    float viewX, viewY, viewWidth, viewHeight;
    float speedX, speedY;
    float borderX, borderY;
    float angle;
    int32_t target;
    int32_t beginScript, endScript, updateScript;
    uint8_t is2D;
    uint8_t dirty;

private:
    void RefreshDerived();
    void Follow(CInstance* instance);
};

// The view entry of a room in the image: fourteen i32 words.
struct RoomViewEntry {
    int32_t visible, xview, yview, wview, hview, xport, yport, wport, hport, hborder, vborder, hspeed, vspeed, object;
};

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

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
    CCamera* At(int32_t index) const { return index >= 0 && index < m_count ? m_cameras[index] : nullptr; }

    // The whole table in a saved state; reading replaces it (always true;
    // complete, when given, says whether the block was read to its end).
    void Serialise(IBuffer* buffer) const;
    bool Deserialise(IBuffer* buffer, bool* complete = nullptr);
    // Exchanges the camera tables (a saved state read aside becomes the
    // live one); neither keeps an active camera.
    void SwapTables(CCameraManager& other);

private:
    CCamera* NewCamera();
    void Append(CCamera* camera);
    // A walk of the whole table, for when ascending order is not yet known.
    bool HoldsId(int32_t id) const;

    int32_t m_nextId = 0;
    CCamera* m_active = nullptr;
    CInstance* m_scriptInstance = nullptr;
    CCamera** m_cameras = nullptr;
    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_lastFound = 0;
};
extern CCameraManager g_CameraManager;
// The index of the view being drawn (view_current); 0 outside the view loop.
extern int32_t g_ViewCurrent;

// The camera the older view system draws through; -1 until one is made.
extern int32_t g_DefaultCameraId;
// Makes a camera and names it the default camera (camera 0 after a clear).
void Camera_CreateDefault();
