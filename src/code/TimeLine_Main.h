// Timelines: the table of timelines read from the game image's TMLN chunk,
// plus those scripts add at run time.
#pragma once
#include <cstdint>

class CTimeLine;

// Empties the table; the chunk loader calls it before the chunks are read.
void TimeLine_Init();
// Builds the table from the TMLN chunk payload. False, with a reported
// error, when the chunk or a record it points to is truncated.
bool TimeLine_Load(const uint8_t* payload, uint32_t length);

int32_t TimeLine_Count();
bool TimeLine_Exists(int32_t index);
CTimeLine* TimeLine_Data(int32_t index);
// The timeline's name, "<undefined>" when the index names none.
const char* TimeLine_Name(int32_t index);
// Lowest index of a timeline of that exact name, -1 when none.
int32_t TimeLine_Find(const char* name);

// Appends an empty timeline named "__newtimeline<index>"; returns its index.
int TimeLine_Add();
// Removes a timeline; later ones move down one index. False when none.
bool TimeLine_Delete(int index);

bool TimeLine_Prepare();
void TimeLine_Free();
