// Test entry point for every test executable that needs Qt: one application object for the run,
// on the offscreen platform unless the environment chooses another, and the form classes of the
// layer under test registered as its program would register them.
#include <QApplication>
#include <QCursor>
#include <cstdlib>
#include <gtest/gtest.h>
#ifdef PIXMORPH_TEST_REGISTRATION_HEADER
#include PIXMORPH_TEST_REGISTRATION_HEADER
#endif

namespace {

// Puts the pointer back where the test found it. The window system reports no move to where the
// pointer already is, so a test that leaves it on a spot where the next test (or the same test,
// repeated) moves it first would see no move there: hover feedback and hints would never come.
class PointerKeeper : public ::testing::EmptyTestEventListener {
    QPoint start_;
    void OnTestStart(const ::testing::TestInfo&) override { start_ = QCursor::pos(); }
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (QCursor::pos() == start_)
            return;
        QCursor::setPos(start_);
        QApplication::processEvents();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef PIXMORPH_SVG_RENDERER_FOR_TESTS
    // SVG pictures are drawn by the build's renderer: a test program has none beside it.
    setenv("PIXMORPH_SVG_RENDERER", PIXMORPH_SVG_RENDERER_FOR_TESTS, 0);
#endif
    QApplication app(argc, argv);
#ifdef PIXMORPH_TEST_REGISTRATION
    PIXMORPH_TEST_REGISTRATION();
#endif
    ::testing::UnitTest::GetInstance()->listeners().Append(new PointerKeeper);
    return RUN_ALL_TESTS();
}
