/*
 * Hands the demo scene's builder to the engine and returns its result.
 */
#include "app/demo_scene.h"
#include "engine/app.h"

int main(int argc, char** argv) { return engine::RunApp(argc, argv, {BuildDemoScene}); }
