// The step-order fixture game's image: instances of a parent object and of
// a child that inherits its step event, bodies that move, fall or stand
// still, and a persistent keeper that counts the frames and ends the game.
#pragma once
#include <cstdint>
#include <vector>

enum StepOrderCode : int32_t {
    STEP_ORDER_CODE_PARENT_STEP = 0,
    STEP_ORDER_CODE_PARENT_USER_0 = 1,
    STEP_ORDER_CODE_MOVER_CREATE = 2,
    STEP_ORDER_CODE_FALLER_CREATE = 3,
    STEP_ORDER_CODE_BODY_END_STEP = 4,
    STEP_ORDER_CODE_KEEPER_BEGIN_STEP = 5,
    STEP_ORDER_CODE_KEEPER_STEP = 6,
    STEP_ORDER_CODE_COUNT = 7,
};

std::vector<uint8_t> BuildStepOrderImage();
