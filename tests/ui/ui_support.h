#pragma once

// Driving the windows' widgets as a user would, and running a check as an unprivileged user.

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QListWidget>
#include <QStringList>
#include <QTest>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "ui/file_dialog.h"

// Failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(u", ").toStdString() << '}';
}

namespace quillpack::test {

// How long a test waits for what the program does on its own (a dialog coming up, a list
// opening): a guard against a hang, far beyond what a loaded machine takes, never a measure.
inline constexpr int kPatienceMs = 30000;

// Puts the process's current folder back when the test ends.
class CurrentFolderGuard {
  public:
    CurrentFolderGuard() : saved_(std::filesystem::current_path()) {}
    ~CurrentFolderGuard() {
        std::error_code ignored;
        std::filesystem::current_path(saved_, ignored);
    }
    CurrentFolderGuard(const CurrentFolderGuard&) = delete;
    CurrentFolderGuard& operator=(const CurrentFolderGuard&) = delete;

  private:
    std::filesystem::path saved_;
};

// Answers the file dialog from a script and notes what it was opened with.
class ScriptedDialogs final : public ui::FileDialogs {
  public:
    struct Log {
        std::vector<ui::OpenDialogSettings> opened;
        std::deque<std::optional<ui::OpenDialogChoice>> answers;
    };
    explicit ScriptedDialogs(Log& log) : log_(log) {}

    std::optional<ui::OpenDialogChoice> ChooseFile(
        QWidget*, const ui::OpenDialogSettings& settings) override {
        log_.opened.push_back(settings);
        if (log_.answers.empty())
            return std::nullopt;
        auto answer = log_.answers.front();
        log_.answers.pop_front();
        return answer;
    }

  private:
    Log& log_;
};

inline QStringList RowTexts(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.push_back(list.item(i)->text());
    return texts;
}

inline int RowOf(const QListWidget& list, const QString& text) {
    const QStringList texts = RowTexts(list);
    return static_cast<int>(texts.indexOf(text));
}

inline QPoint RowCentre(QListWidget& list, int row) {
    list.scrollToItem(list.item(row));
    return list.visualItemRect(list.item(row)).center();
}

inline void ClickRow(QListWidget& list, int row) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

inline void DoubleClickRow(QListWidget& list, int row) {
    const QPoint at = RowCentre(list, row);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
}

// Runs `check` without root's right to pass any folder's permissions: directly for an
// ordinary user, else in a child process that has become the user "nobody" (65534).
// nullopt when the child could not give up root.
inline std::optional<bool> AsUnprivilegedUser(const std::function<bool()>& check) {
    constexpr int kNoUser = 77;
    if (::geteuid() != 0)
        return check();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(kNoUser);
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return std::nullopt;
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoUser)
        return std::nullopt;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace quillpack::test
