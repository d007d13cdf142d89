#pragma once
// Adds the driver's "Screens" dump field: for each open screen and menu,
// what it shows (texts, fills, stars, markers, boxes, tabs, pages, cells).
void RegisterScreensDump();
