/*
 * Keeps the game's cameras and turns the active view into device transforms. Each camera stores a
 * view and a projection matrix along with their product and inverses; the two matrix setters
 * refresh these, so changes should go through them. Applying a camera derives the visible area
 * from the stored matrices and then sends view and projection to the device. The manager owns the
 * cameras in a table ordered by ascending id, which its lookups depend on, and can write that
 * table to a buffer and restore it.
 */
#include "graphics/Camera.h"

#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>

#include "base/IBuffer.h"
#include "base/InstanceBase.h"
#include "base/MemoryManager.h"
#include "base/RValue.h"
#include "code/EventState.h"
#include "code/GameHeader.h"
#include "code/GlobalInit.h"
#include "code/Script_Main.h"
#include "graphics/Matrix.h"
#include "graphics/Transform2D.h"
#include "graphics/RoomExtent.h"

CCameraManager g_CameraManager;
// Stays -1 until Camera_CreateDefault has run.
int32_t g_DefaultCameraId = -1;
int32_t g_ViewCurrent = 0;
bool (*g_CurrentRoomSize)(float& width, float& height) = nullptr;

namespace {

constexpr double DEGREES_TO_RADIANS = 0.01745329238474369;  // pi/180 as an f32, widened
constexpr double FULL_TURN = 6.2831854820251465;             // 2 pi as an f32, widened
// With the near and far distances below, a 2D camera shows z from -15999 to 16000, nearly even
// around the plane at z 0.
constexpr float CAMERA_EYE_DISTANCE = -16000.0f;
constexpr float CAMERA_NEAR = 1.0f;
constexpr float CAMERA_FAR = 32000.0f;

void Copy16(float* out, const float* in) { std::memcpy(out, in, 16 * sizeof(float)); }

// The up vector of a view turned by `degrees`.
void UpVector(float degrees, float* up) {
    // The angle is negated: 0 degrees gives (0, 1, 0) and 90 degrees gives (-1, 0, 0).
    const double r = -(double)degrees * DEGREES_TO_RADIANS;
    up[0] = (float)std::sin(r);
    up[1] = (float)std::cos(r);
    up[2] = 0.0f;
}

// (x, y, z, 1) x m, without the division by w.
void TransformPoint(const float* m, float x, float y, float z, float* out) {
    // Points are row vectors, so the translation sits in elements 12 to 14.
    for (int c = 0; c < 3; ++c) out[c] = x * m[c] + y * m[4 + c] + z * m[8 + c] + m[12 + c];
}

float Length(const float* v) {
    const float squared = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    // The test also turns a NaN sum into 0, so callers can divide after checking for a positive
    // length.
    return squared > 0.0f ? std::sqrt(squared) : 0.0f;
}



// The matrices of a record in their stored order.
std::array<float*, 6> RecordMatrices(CCamera& c) {
    // Writing and reading a camera both follow this order, so changing it would make buffers
    // written earlier load into the wrong matrices.
    return {c.projection, c.view, c.viewProjection, c.inverseProjection, c.inverseView, c.inverseViewProjection};
}

}  // namespace

// ---- CCamera ----

CCamera::CCamera()
    : id(-1),
      viewX(0),
      viewY(0),
      viewWidth(0),
      viewHeight(0),
      speedX(0),
      speedY(0),
      borderX(0),
      borderY(0),
      angle(0),
      target(-1),
      beginScript(-1),
      endScript(-1),
      updateScript(-1),
      is2D(1),
      dirty(0) {
    Matrix_Identity(projection);
    Matrix_Identity(view);
    // The two combined matrices stay zero until a setter first runs; only the separate ones start
    // as identity.
    std::memset(viewProjection, 0, sizeof viewProjection);
    Matrix_Identity(inverseProjection);
    Matrix_Identity(inverseView);
    std::memset(inverseViewProjection, 0, sizeof inverseViewProjection);
}

void CCamera::GetViewProjMatrix(float* out) const { Copy16(out, viewProjection); }
void CCamera::GetInvViewProjMatrix(float* out) const { Copy16(out, inverseViewProjection); }

void CCamera::RefreshDerived() {
    // With row vectors the view comes first and the projection second; swapping them would give a
    // different transform.
    Matrix_Multiply(viewProjection, view, projection);
    Copy16(inverseViewProjection, viewProjection);
    Matrix_Invert(inverseViewProjection);
    // Exact comparisons: a NaN anywhere makes the camera not 2D.
    const float* p = projection;
    // The projection entries checked are those that would bring in perspective or mix the axes.
    // The two view entries are the share of world x and y in depth, so a tilted camera does not
    // count as 2D either. The depth scale p[10] is not tested.
    const bool flat = p[11] == 0.0f && p[4] == 0.0f && p[8] == 0.0f && p[1] == 0.0f && p[9] == 0.0f &&
                      p[2] == 0.0f && p[6] == 0.0f && view[2] == 0.0f && view[6] == 0.0f;
    is2D = flat ? 1 : 0;
}

void CCamera::SetViewMatrix(const float* m) {
    Copy16(view, m);
    // Inverted in place on a copy, so the view itself stays as given. The combined matrices are
    // then rebuilt with whatever projection is current.
    Copy16(inverseView, m);
    Matrix_Invert(inverseView);
    RefreshDerived();
}

void CCamera::SetProjMatrix(const float* m) {
    Copy16(projection, m);
    Copy16(inverseProjection, m);
    Matrix_Invert(inverseProjection);
    RefreshDerived();
}

void CCamera::Build2DView(float cx, float cy) {
    const float eye[3] = {cx, cy, CAMERA_EYE_DISTANCE};
    const float at[3] = {cx, cy, 0.0f};
    float up[3];
    UpVector(angle, up);
    float lookAt[16], ortho[16];
    Matrix_BuildLookAt(lookAt, eye, at, up);
    Matrix_BuildOrtho(ortho, viewWidth, viewHeight, CAMERA_NEAR, CAMERA_FAR);
    // After this call the new view is paired with the old projection for a moment; the derived
    // matrices and the 2D flag are right only once the second setter has run.
    SetViewMatrix(lookAt);
    SetProjMatrix(ortho);
}

void CCamera::Build3DView(float cx, float cy) {
    // The eye stands one view width from the z 0 plane. A near plane 1 wide at distance 1 spreads
    // to viewWidth there, so the rectangle just fills the view at z 0. The width must not be zero,
    // since it is also the divisor below.
    const float eye[3] = {cx, cy, -viewWidth};
    const float at[3] = {cx, cy, 0.0f};
    float up[3];
    UpVector(angle, up);
    float lookAt[16], perspective[16];
    Matrix_BuildLookAt(lookAt, eye, at, up);
    Matrix_BuildPerspective(perspective, 1.0f, -viewHeight / viewWidth, CAMERA_NEAR, CAMERA_FAR);
    SetViewMatrix(lookAt);
    SetProjMatrix(perspective);
}

void CCamera::RebuildFromRectangle() {
    // A rectangle at (100, 50) sized 640 by 360 has its centre at (420, 230). The 2D or 3D build
    // is chosen by the kind of the current matrices, and both matrices are replaced.
    const float cx = viewX + (float)(viewWidth * 0.5), cy = viewY + (float)(viewHeight * 0.5);
    if (IsOrthographic()) Build2DView(cx, cy);
    else Build3DView(cx, cy);
}

void CCamera::Apply() {
    float x = 0, y = 0, width = 1, height = 1, shownAngle = 0;
    if (IsOrthographic()) {
        // The middle points of the screen's edges are carried back into the world. The vector
        // between left and right is as long as the visible width, and the one between bottom and
        // top as the height; both keep any turn of the camera. No division by w is needed for an
        // orthographic camera.
        const float* m = inverseViewProjection;
        float a[3], b[3], h[3], v[3];
        TransformPoint(m, 1, 0, 0, a);
        TransformPoint(m, -1, 0, 0, b);
        for (int i = 0; i < 3; ++i) h[i] = a[i] - b[i];
        TransformPoint(m, 0, 1, 0, a);
        TransformPoint(m, 0, -1, 0, b);
        for (int i = 0; i < 3; ++i) v[i] = a[i] - b[i];
        width = Length(h);
        height = Length(v);
        // The inverse view holds the eye position in elements 12 and 13. Half the size is taken
        // off to get the corner: 420 - 320 = 100 for a 640 wide view.
        x = inverseView[12] - width * 0.5f;
        y = inverseView[13] - height * 0.5f;
        // A flattened camera has no vertical axis to measure a turn by.
        if (height > 0.0f) {
            double theta = std::acos((double)(v[1] / height));
            // The arc cosine covers only half a turn, so the sign of the x part picks the other
            // half: a vertical axis along (-1, 0) gives 90 degrees first and 270 after this line.
            if (v[0] / height < 0.0f) theta = FULL_TURN - theta;
            shownAngle = (float)(theta / FULL_TURN * 360.0);
        }
    } else {
        // A perspective view has no single world rectangle, so the area is the room's size from
        // the origin, without a turn.
        CurrentRoomSize(width, height);
    }
    GR_SetCurrentViewArea(x, y, width, height, shownAngle);
    g_Transform2D.orthographic = IsOrthographic();
    // The stored projection keeps world y upward; the device wants it down.
    float mirrored[16];
    Copy16(mirrored, projection);
    // Element 1 of each row feeds the output y, so negating all four flips the picture. Only the
    // copy changes, which keeps the stored projection in step with its inverse.
    for (int r = 0; r < 4; ++r) mirrored[4 * r + 1] = -mirrored[4 * r + 1];
    GR_D3D_SetTransform(TRANSFORM_VIEW, view);
    GR_D3D_SetTransform(TRANSFORM_PROJECTION, mirrored);
}

void CCamera::Serialise(IBuffer* buffer) const {
    buffer->WriteInt32(id);
    // The cast only lets one helper serve both directions; nothing in the camera is written. A
    // record is 112 values: the id, 96 matrix floats, 9 more floats and 6 integers.
    for (const float* matrix : RecordMatrices(*const_cast<CCamera*>(this)))
        for (int i = 0; i < 16; ++i) buffer->WriteFloat(matrix[i]);
    const float floats[9] = {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle};
    for (float f : floats) buffer->WriteFloat(f);
    const int32_t ints[6] = {target, beginScript, endScript, updateScript, is2D ? 1 : 0, dirty ? 1 : 0};
    for (int32_t i : ints) buffer->WriteInt32(i);
}

// Must read in exactly the order Serialise writes. The derived matrices and the 2D flag come from
// the stream and are not computed again.
void CCamera::Deserialise(BufferItemReader& reader) {
    id = reader.S32();
    for (float* matrix : RecordMatrices(*this))
        for (int i = 0; i < 16; ++i) matrix[i] = reader.F32();
    float* floats[9] = {&viewX, &viewY, &viewWidth, &viewHeight, &speedX, &speedY, &borderX, &borderY, &angle};
    for (float* f : floats) *f = reader.F32();
    int32_t* ints[4] = {&target, &beginScript, &endScript, &updateScript};
    for (int32_t* i : ints) *i = reader.S32();
    is2D = reader.Flag();
    dirty = reader.Flag();
}

// ---- CCameraManager ----

CCameraManager::CCameraManager() = default;

CCameraManager::~CCameraManager() {
    // The cameras go first, because Clear still walks the table freed below.
    Clear();
    DestroyScriptInstance();
    MemFree(m_cameras);
    m_cameras = nullptr;
    m_capacity = 0;
}

// The camera is constructed in memory from the game's allocator, so it is released by an explicit
// destructor call and MemFree, not by delete.
CCamera* CCameraManager::NewCamera() { return new (MEM_ALLOC_CLEAR(sizeof(CCamera))) CCamera; }

void CCameraManager::Append(CCamera* camera) {
    if (m_count == m_capacity) {
        // Capacity doubles from 1: 1, 2, 4, 8. The block may move, but the cameras themselves stay
        // where they are.
        int32_t capacity = m_capacity ? m_capacity * 2 : 1;
        m_cameras = static_cast<CCamera**>(MemRealloc(m_cameras, sizeof(CCamera*) * (size_t)capacity, __FILE__, __LINE__));
        m_capacity = capacity;
    }
    m_cameras[m_count++] = camera;
}

CCamera* CCameraManager::CreateCamera() {
    CCamera* camera = NewCamera();
    // Ids only count up and destroying a camera does not free its id, so appending at the end
    // keeps the table ascending.
    camera->id = m_nextId++;
    Append(camera);
    return camera;
}

CCamera* CCameraManager::CreateCameraFromView(const RoomViewEntry* view) {
    if (!view) return nullptr;
    CCamera* camera = CreateCamera();
    camera->viewX = (float)view->xview;
    camera->viewY = (float)view->yview;
    camera->viewWidth = (float)view->wview;
    camera->viewHeight = (float)view->hview;
    camera->speedX = (float)view->hspeed;
    camera->speedY = (float)view->vspeed;
    camera->borderX = (float)view->hborder;
    camera->borderY = (float)view->vborder;
    camera->angle = 0.0f;
    camera->target = view->object;
    // Going through the setters here fills the derived matrices, which would otherwise still be
    // zero.
    camera->Build2DView(camera->viewX + (float)(camera->viewWidth * 0.5),
                        camera->viewY + (float)(camera->viewHeight * 0.5));
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    if (!GetCamera(id)) return nullptr;
    CCamera* camera = CreateCamera();
    // Creating may move the table: look the source up again.
    const CCamera* source = GetCamera(id);
    camera->viewX = source->viewX;
    camera->viewY = source->viewY;
    camera->viewWidth = source->viewWidth;
    camera->viewHeight = source->viewHeight;
    camera->speedX = source->speedX;
    camera->speedY = source->speedY;
    camera->borderX = source->borderX;
    camera->borderY = source->borderY;
    camera->angle = source->angle;
    camera->target = source->target;
    camera->beginScript = source->beginScript;
    camera->endScript = source->endScript;
    camera->updateScript = source->updateScript;
    // The setters recompute the inverses, the product and the 2D flag, so these need no copying.
    // The clone keeps its own new id.
    camera->SetViewMatrix(source->view);
    camera->SetProjMatrix(source->projection);
    return camera;
}

void CCameraManager::DestroyCamera(int32_t id) {
    int32_t index = FindIndex(id);
    if (index < 0) return;
    CCamera* camera = m_cameras[index];
    // Dropped before the memory is freed, so the active pointer cannot outlive its camera.
    if (camera == m_active) m_active = nullptr;
    camera->~CCamera();
    MemFree(camera);
    --m_count;
    // Closing the gap by shifting keeps the ids ascending; moving the last camera into the hole
    // would break lookups.
    for (int32_t i = index; i < m_count; ++i) m_cameras[i] = m_cameras[i + 1];
    m_cameras[m_count] = nullptr;
}

int32_t CCameraManager::FindIndex(int32_t id) {
    // The remembered index is only a hint. Its range, its slot and the id are checked again, so it
    // may be stale after a camera has been destroyed.
    if (m_lastFound < m_count && m_cameras[m_lastFound] && m_cameras[m_lastFound]->id == id) return m_lastFound;
    for (int32_t i = 0; i < m_count; ++i) {
        CCamera* camera = m_cameras[i];
        if (!camera) continue;
        if (camera->id == id) {
            m_lastFound = i;
            return i;
        }
        // In a table of ids 0, 2 and 5, looking for 3 stops at 5.
        if (camera->id > id) return -1;  // ids ascend through the table
    }
    return -1;
}

CCamera* CCameraManager::GetCamera(int32_t id) {
    int32_t index = FindIndex(id);
    return index < 0 ? nullptr : m_cameras[index];
}

void CCameraManager::SetActiveCamera(int32_t id) {
    if (id == -1) m_active = nullptr;
    // An unknown id leaves the active camera as it was; only -1 clears it.
    if (CCamera* camera = GetCamera(id)) m_active = camera;
}

void CCameraManager::Clear() {
    for (int32_t i = 0; i < m_count; ++i) {
        if (!m_cameras[i]) continue;
        m_cameras[i]->~CCamera();
        MemFree(m_cameras[i]);
        m_cameras[i] = nullptr;
    }
    // Ids start again from 0, while the table block and its capacity are kept for reuse.
    m_nextId = 0;
    m_active = nullptr;
    m_count = 0;
    m_lastFound = 0;
}

// The instance is the world's; its virtual destructor frees it (an object
// pointer is also its CInstanceBase).
void CCameraManager::DestroyScriptInstance() {
    delete reinterpret_cast<CInstanceBase*>(m_scriptInstance);
    m_scriptInstance = nullptr;
}

bool CCameraManager::HoldsId(int32_t id) const {
    // Scans the whole table: during loading the ids may still be out of order, so the early stop
    // in FindIndex could miss one.
    for (int32_t i = 0; i < m_count; ++i)
        if (m_cameras[i] && m_cameras[i]->id == id) return true;
    return false;
}

void CCameraManager::Serialise(IBuffer* buffer) const {
    buffer->WriteInt32(m_count);
    for (int32_t i = 0; i < m_count; ++i) {
        buffer->WriteInt32(m_cameras[i] ? 1 : 0);
        if (m_cameras[i]) m_cameras[i]->Serialise(buffer);
    }
}

// Replaces the present cameras with the stored ones. The result is true on every path, so a caller
// learns of a short or damaged stream only through complete, which may be null.
bool CCameraManager::Deserialise(IBuffer* buffer, bool* complete) {
    while (m_count > 0) DestroyCamera(m_cameras[0]->id);
    BufferItemReader reader{buffer};
    const int32_t count = reader.S32();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t present = reader.S32();
        if (!reader.ok) break;  // the stream ends early
        if (!present) continue;
        CCamera* camera = NewCamera();
        camera->Deserialise(reader);
        // A stored id already in the table would make two cameras answer
        // to one id: such a camera, like one stored without an id, takes
        // the next free id.
        if (HoldsId(camera->id)) camera->id = -1;
        // Added only after the duplicate check, or the camera would find its own id in the table.
        Append(camera);
    }
    // Ids handed out later must not repeat a restored one, and lookups rely
    // on ascending ids through the table.
    // Counted wide: a stored id near the top of the range would make the
    // next id wrap, and such a stream is damaged.
    int64_t next = m_nextId, unnamed = 0;
    // For stored ids 3, -1, 7, -1 and a next id of 0, next becomes 8 and unnamed 2. The two
    // unnamed cameras then get 8 and 9, and the next id is 10.
    for (int32_t i = 0; i < m_count; ++i) {
        if (m_cameras[i]->id >= next) next = int64_t(m_cameras[i]->id) + 1;
        unnamed += m_cameras[i]->id == -1;
    }
    if (next + unnamed > INT32_MAX) {
        if (complete) *complete = false;
        return true;
    }
    m_nextId = int32_t(next);
    for (int32_t i = 0; i < m_count; ++i)
        if (m_cameras[i]->id == -1) m_cameras[i]->id = m_nextId++;
    // An insertion sort by id: 3, 8, 7, 9 becomes 3, 7, 8, 9.
    for (int32_t i = 1; i < m_count; ++i) {
        CCamera* camera = m_cameras[i];
        int32_t j = i;
        for (; j > 0 && m_cameras[j - 1]->id > camera->id; --j) m_cameras[j] = m_cameras[j - 1];
        m_cameras[j] = camera;
    }
    m_lastFound = 0;
    if (complete) *complete = reader.ok;
    return true;
}

void CCameraManager::SwapTables(CCameraManager& other) {
    std::swap(m_cameras, other.m_cameras);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_count, other.m_count);
    std::swap(m_nextId, other.m_nextId);
    // An active pointer would now refer to a camera the other manager owns, so both are dropped.
    // The script instances are not exchanged.
    m_active = other.m_active = nullptr;
    m_lastFound = other.m_lastFound = 0;
}

void Camera_CreateDefault() { g_DefaultCameraId = g_CameraManager.CreateCamera()->GetID(); }
