// Script file handles.
#pragma once

// Closes every open script file and empties the pending asynchronous operations.
void FileHandles_CloseAll();
