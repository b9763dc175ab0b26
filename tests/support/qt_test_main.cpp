// Test entry point for every test executable that needs Qt: one application object for the run,
// on the offscreen platform unless the environment chooses another, and the form classes of the
// layer under test registered as its program would register them.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#ifdef PIXMORPH_TEST_REGISTRATION_HEADER
#include PIXMORPH_TEST_REGISTRATION_HEADER
#endif

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
#ifdef PIXMORPH_TEST_REGISTRATION
    PIXMORPH_TEST_REGISTRATION();
#endif
    return RUN_ALL_TESTS();
}
