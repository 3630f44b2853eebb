// The skeleton built-ins, entered by the graphic group's registrar after the
// surface rows.
#pragma once
