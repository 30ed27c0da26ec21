#pragma once

// Lines that tell the user on standard error why something cannot be done,
// each led by the name the program was started by, as command-line programs
// do ("linkweir: no display available; ..."). Private to the platform layer.

// The last part of `argv0` becomes the name; RunApplication sets it first.
void SetProgramName(const char* argv0);
// Writes "name: " and the formatted text as one line. Without a name, only
// the text.
void Complain(const char* format, ...) __attribute__((format(printf, 1, 2)));
