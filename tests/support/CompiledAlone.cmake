# Test sources (under tests/) that stay out of their folder's units, where
# each source's code sits in a namespace of its own: these define at file
# scope what code outside them names there.
set(KORVANE_TESTS_COMPILED_ALONE
    # The fixture game's link record and image, which the program's start-up reads.
    game/fixture/FixtureGame.cpp
    game/fixture/FixtureImage.cpp
    # Declares the process environment, which lives at file scope.
    sound/AudioWaveOutput_test.cpp
)
