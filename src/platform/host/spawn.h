// The spawn kit: child programs run while the program waits, on the DOS screen (the
// terminal's normal screen in the mode found at start), with the program's environment.
#pragma once

#include <string>

constexpr int SPAWN_WAIT = 0;

// DOS error numbers a failed spawn leaves in spawn_error().
constexpr int SPAWN_ERR_NOT_FOUND = 2;
constexpr int SPAWN_ERR_NO_MEMORY = 8;
constexpr int SPAWN_ERR_ARGUMENTS_TOO_LONG = 20;
constexpr int SPAWN_ERR_CANNOT_RUN = 21;

// `args` ends with a null pointer; its first element is the child's argv[0]. The result is
// the child's exit code (128 + the signal for a child ended by a signal), or -1 with the
// reason in spawn_error(). Only SPAWN_WAIT is offered; any other mode fails.
// spawn_program searches the program along PATH; spawn_program_at takes it as given.
int spawn_program(int mode, const char* program, const char* const* args);
int spawn_program_at(int mode, const char* path, const char* const* args);
int spawn_error();

// The DOS search rule: a name with a folder in it as it is, else the current folder and
// then every PATH entry. The path found, or an empty text.
std::string search_on_path(const std::string& name);

// The plain file of the current folder named `name` without regard to case, as "./NAME"
// (the exact spelling when several match, else the first in name order); empty when there
// is none. DOS names carry no case, Linux file names do.
std::string current_folder_entry(const std::string& name);

// COMSPEC, else $SHELL, else /bin/sh.
std::string command_interpreter();
// True when the interpreter is a POSIX-style shell (its name ends in "sh"), which takes a
// script and its arguments instead of the DOS switch /c.
bool interpreter_is_posix_shell(const std::string& interpreter);

// Puts NAME=value into the environment the children receive.
void set_environment_variable(const char* name, const char* value);
