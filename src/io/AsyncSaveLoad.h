// The record of an asynchronous save or load of a group of buffers.
#pragma once
#include <cstdint>

class IBuffer;

struct ASYNC_SAVE_LOAD_ENTRY {
    ASYNC_SAVE_LOAD_ENTRY* next = nullptr;
    IBuffer* buffer = nullptr;     // load groups: the buffer to load into
    char* fileName = nullptr;
    uint8_t* saveBytes = nullptr;  // save groups: the bytes copied when queued
    int32_t size = 0;
    int32_t offset = 0;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT {
    bool isSave = false;
    char* groupName = nullptr;  // the group folder
    int32_t status = 1;         // 1 all succeeded, 0 after any failure
    ASYNC_SAVE_LOAD_ENTRY* entries = nullptr;
};

struct HTTP_REQ_CONTEXT;
// Process routine of an asynchronous group save or load request.
void AsyncSaveLoad_Process(HTTP_REQ_CONTEXT* request);
