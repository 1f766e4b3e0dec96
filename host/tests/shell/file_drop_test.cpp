// File drops on the main window: drags that carry local files become drop
// events with absolute paths; every other drag is left to the page.
#include "app_config/built_in_config.hpp"
#include "shell/file_drag.hpp"
#include "shell/main_window.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWebEngineView>

#include <cstdlib>
#include <memory>

namespace pennaro {
namespace {

// Stands for the web view's drawing widget, which the view creates as a child:
// records the drag events that the shell leaves to it.
class PageSurface : public QWidget {
 public:
  using QWidget::QWidget;
  int drags_seen = 0;

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    ++drags_seen;
    event->acceptProposedAction();
  }
  void dragMoveEvent(QDragMoveEvent* event) override { event->acceptProposedAction(); }
  void dropEvent(QDropEvent* event) override {
    ++drags_seen;
    event->acceptProposedAction();
  }
};

class FileDropTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QApplication::instance() != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 1);
    static int argc = 1;
    static char name[] = "file_drop_test";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
  }

  void SetUp() override {
    config_ = build_built_in_config(asset_records());
    window_ = std::make_unique<MainWindow>(config_, config_.main_window());
    window_->on_file_drop = [this](const QStringList& paths, QPoint position) {
      drops_.push_back({paths, position});
    };
    // Added after the window exists, as the view's own drawing widget is.
    surface_ = new PageSurface(&window_->view());
    surface_->setGeometry(0, 0, 400, 300);
    surface_->setAcceptDrops(true);
  }

  // Enter, move and drop at one point; answers whether the shell took the drag.
  bool drag(const QMimeData& mime, QPoint at) {
    QWidget* target = surface_;
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return enter.isAccepted() && drop.isAccepted();
  }

  struct Drop {
    QStringList paths;
    QPoint position;
  };
  BuiltInConfig config_;
  std::unique_ptr<MainWindow> window_;
  PageSurface* surface_ = nullptr;
  std::vector<Drop> drops_;
};

TEST_F(FileDropTest, FilesAreReportedWithAbsolutePathsAndTheDropPoint) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile("/tmp/docs/Note.md"), QUrl("https://example.org/a.png"),
                QUrl::fromLocalFile("/tmp/docs/photo.JPG")});
  EXPECT_TRUE(drag(mime, QPoint(30, 40)));
  EXPECT_EQ(surface_->drags_seen, 0);  // taken by the shell, not seen by the page
  ASSERT_EQ(drops_.size(), 1u);
  EXPECT_EQ(drops_[0].paths, (QStringList{"/tmp/docs/Note.md", "/tmp/docs/photo.JPG"}));
  double scale = window_->scale_factor();
  EXPECT_EQ(drops_[0].position, QPoint(qRound(30 * scale), qRound(40 * scale)));
}

TEST_F(FileDropTest, DragsWithoutLocalFilesStayWithThePage) {
  QMimeData text;
  text.setText("a tab being moved");
  drag(text, QPoint(10, 10));
  QMimeData links;
  links.setUrls({QUrl("https://example.org/")});
  drag(links, QPoint(10, 10));
  EXPECT_TRUE(drops_.empty());
  EXPECT_EQ(surface_->drags_seen, 4);  // enter and drop of both drags reached the page
}

TEST(LocalFilePaths, KeepsOnlyLocalFilesAsAbsolutePathsInOrder) {
  QStringList paths = local_file_paths({QUrl::fromLocalFile("/b/z.md"), QUrl("mailto:x@y"),
                                        QUrl::fromLocalFile("relative.md"), QUrl::fromLocalFile("/a/é ü.png")});
  EXPECT_EQ(paths, (QStringList{"/b/z.md", QDir::current().absoluteFilePath("relative.md"), "/a/é ü.png"}));
  EXPECT_TRUE(local_file_paths({QUrl("https://x.org/a.md")}).isEmpty());
}

}  // namespace
}  // namespace pennaro
