// System > About: the box that names the program.
#pragma once

void show_about_box();
