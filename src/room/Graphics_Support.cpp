/*
 * Keeps cameras in a growing table of pointers, each camera a separate allocation that the manager
 * owns. CreateCamera appends with rising ids, and DestroyCamera closes the gap in place, so the
 * table stays sorted by id. FindIndex relies on that order, and the other methods that take an id
 * look it up through FindIndex or GetCamera.
 */
#include "room/Graphics_Support.h"

#include <new>

#include "base/MemoryManager.h"
#include "object/Instance.h"

CCameraManager g_CameraManager;

CCameraManager::~CCameraManager() {
    Clear();
    MemFree(m_cameras);
    m_cameras = nullptr;
    m_capacity = 0;
}

CCamera* CCameraManager::CreateCamera() {
    // Capacity goes 0, 1, 2, 4, 8, so the fifth camera grows the table from 4 to 8. Only the
    // pointer table can move, so a CCamera pointer held by a caller stays valid.
    if (m_count == m_capacity) {
        int32_t capacity = m_capacity ? m_capacity * 2 : 1;
        m_cameras = static_cast<CCamera**>(MemRealloc(m_cameras, sizeof(CCamera*) * (size_t)capacity, __FILE__, __LINE__));
        m_capacity = capacity;
    }
    auto* camera = new (MEM_ALLOC_CLEAR(sizeof(CCamera))) CCamera;
    camera->id = m_nextId++;
    m_cameras[m_count++] = camera;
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
    camera->target = view->object;
    return camera;
}

CCamera* CCameraManager::CloneCamera(int32_t id) {
    CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CCamera* camera = CreateCamera();
    // The assignment below also copies the source's id, so the new one is saved first and put
    // back; a duplicate id would break the lookup.
    int32_t newId = camera->id;
    *camera = *source;
    camera->id = newId;
    camera->dirty = 0;
    return camera;
}

void CCameraManager::DestroyCamera(int32_t id) {
    int32_t index = FindIndex(id);
    if (index < 0) return;
    CCamera* camera = m_cameras[index];
    // Cleared before the free, or GetActiveCamera would return a dangling pointer.
    if (camera == m_active) m_active = nullptr;
    camera->~CCamera();
    MemFree(camera);
    --m_count;
    for (int32_t i = index; i < m_count; ++i) m_cameras[i] = m_cameras[i + 1];
    m_cameras[m_count] = nullptr;
}

int32_t CCameraManager::FindIndex(int32_t id) {
    // The remembered index may be stale after a removal, so its range and id are both checked
    // before it is used.
    if (m_lastFound < m_count && m_cameras[m_lastFound] && m_cameras[m_lastFound]->id == id) return m_lastFound;
    for (int32_t i = 0; i < m_count; ++i) {
        CCamera* camera = m_cameras[i];
        if (!camera) continue;
        if (camera->id == id) {
            m_lastFound = i;
            return i;
        }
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
    if (CCamera* camera = GetCamera(id)) m_active = camera;
}

void CCameraManager::Clear() {
    for (int32_t i = 0; i < m_count; ++i) {
        if (!m_cameras[i]) continue;
        m_cameras[i]->~CCamera();
        MemFree(m_cameras[i]);
        m_cameras[i] = nullptr;
    }
    // Ids may restart only because the table is emptied here too. The pointer table and its
    // capacity are kept for reuse.
    m_nextId = 0;
    m_active = nullptr;
    DestroyScriptInstance();
    m_count = 0;
    m_lastFound = 0;
}

void CCameraManager::CreateScriptInstance() {
    if (!m_scriptInstance) m_scriptInstance = new CInstance(0, 0, 0, -1, false);
}

void CCameraManager::DestroyScriptInstance() {
    delete m_scriptInstance;
    m_scriptInstance = nullptr;
}
