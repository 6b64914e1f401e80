#include "integration/kettrik_file_dialog.h"

#include <algorithm>
#include <optional>

#include <QPointer>

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

#include "engine/render.h"
#include "engine/temp_wav_file.h"
#include "engine/wav_writer.h"
#include "integration/render_job.h"
#include "integration/sound_device_notice.h"
#include "model/sound.h"
#include "model/sound_file.h"
#include "platform/audio_player.h"
#include "platform/executable_path.h"
#include "platform/settings_store.h"
#include "platform/user_sounds_folder.h"
#include "platform/wav_clip.h"
#include "resources/local_path.h"
#include "resources/resource_loader.h"

namespace kettrik {

namespace {

// Sounds play the way they are named: a path with ".wav" anywhere after its first character
// is handed to the player as it is, everything else is rendered first.
bool PlaysDirectly(const QString& path) {
    return path.toLower().indexOf(QLatin1String(".wav"), 1) >= 1;
}

// Qt name filters for a pipe-separated filter text ("Description|*.A;*.B||"), each showing
// its description.
QStringList NameFilters(const QString& filter) {
    QStringList result;
    const QStringList parts = filter.split(QLatin1Char('|'));
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        if (description.isEmpty()) {
            break; // "||" ends the list
        }
        QStringList patterns;
        for (const QString& pattern : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            patterns << pattern.trimmed();
        }
        // With HideNameFilterDetails only the description is shown; the last parenthesised
        // group is what Qt matches.
        result << description + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                      QLatin1Char(')');
    }
    return result;
}

constexpr int ColumnCount = 4; // name, size, type, date
constexpr int MinColumnWidth = 16;
constexpr int MaxColumnWidth = 4000;
constexpr int MinDialogHeight = 420;

// The widest of the texts a column usually shows, with room for the margins and the sort
// arrow, so that sizes ("791 bytes") and dates open whole instead of elided in the middle.
int TextColumnWidth(const QFontMetrics& metrics, const QStringList& samples) {
    int width = 0;
    for (const QString& sample : samples) {
        width = std::max(width, metrics.horizontalAdvance(sample));
    }
    return width + metrics.horizontalAdvance(QStringLiteral("MM"));
}

QList<int> DefaultColumnWidths(const QTreeView& tree) {
    const QFontMetrics metrics(tree.font());
    const QDateTime late(QDate(2026, 12, 28), QTime(23, 59, 59));
    const int iconWidth = tree.iconSize().isValid() ? tree.iconSize().width() : metrics.height();
    return {TextColumnWidth(metrics, {QStringLiteral("kick_linked_long.ktu")}) + iconWidth,
            TextColumnWidth(metrics, {QStringLiteral("1023 bytes"), QStringLiteral("999.9 KiB")}),
            TextColumnWidth(metrics, {QStringLiteral("Kettrik Orvalene 5.0 file"),
                                      QStringLiteral("plain text document")}),
            TextColumnWidth(metrics, {QLocale::system().toString(late, QLocale::ShortFormat),
                                      QLocale().toString(late, QLocale::ShortFormat),
                                      QStringLiteral("28 Dec 2026 23:59:59")})};
}

// "120,80,90,140" from the settings: four widths, or nothing when any of them is not a
// plain number in a sensible range (a hand-edited or damaged file).
std::optional<QList<int>> ParseColumnWidths(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != ColumnCount) {
        return std::nullopt;
    }
    QList<int> widths;
    for (const QString& part : parts) {
        bool ok = false;
        const int width = part.trimmed().toInt(&ok);
        if (!ok || width < MinColumnWidth || width > MaxColumnWidth) {
            return std::nullopt;
        }
        widths << width;
    }
    return widths;
}

// A folder goes into the settings only when it reads back as the same text: the settings
// file is line-based and trims values, so control characters or blanks at the ends would
// come back as another folder, or damage the file.
bool StorableFolder(const QString& folder) {
    if (folder.isEmpty() || folder.trimmed() != folder) {
        return false;
    }
    return std::none_of(folder.begin(), folder.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

struct CKettrikFileDialog::Preview {
    Sound PreviewSound{};
    TempWavFile TempWav;
    bool Playing = false; // set once the dialog has started a playback; then stopped at the end
    QString CurrentFile;  // the file selected in the list; empty for a folder or nothing
    QPointer<RenderJob> Render; // the preview rendering now, if any
    QString PlayText;           // the Play button's own text while it reads "Stop"
};

CKettrikFileDialog::CKettrikFileDialog(bool openFileDialog, const QString& defaultExtension,
                                       const QString& fileName, int flags, const QString& filter,
                                       QWidget* parent, SettingsStore& settings,
                                       AudioPlayer& player)
    : QFileDialog(parent), settings_(settings), player_(player),
      preview_(std::make_unique<Preview>()) {
    // Qt's own dialog, since the preview panel goes inside it.
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::HideNameFilterDetails);
    // Users name their files in whatever case their other tools used: kick.ktu and KICK.KTU
    // are both sound files.
    setFilter(QFileDialog::filter() & ~QDir::CaseSensitive);
    // Qt's dialog has no read-only box, so HideReadOnly needs nothing; it asks before
    // overwriting unless told not to.
    setOption(QFileDialog::DontConfirmOverwrite, (flags & OverwritePrompt) == 0);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(openFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QString suffix = defaultExtension;
    if (suffix.startsWith(QLatin1Char('.'))) {
        suffix.remove(0, 1);
    }
    setDefaultSuffix(suffix);
    defaultSuffix_ = suffix;
    const QStringList nameFilters = NameFilters(filter);
    if (!nameFilters.isEmpty()) {
        setNameFilters(nameFilters);
    }

    BuildPreviewPanel();
    RestoreLayout();
    if (!fileName.isEmpty()) {
        selectFile(fileName);
    }
    previewPanel_.AutoPlay->setChecked(
        settings_.GetInt(settings::FileDialog, settings::AutoPlay, 1) != 0);
    ConnectSignals();
}

CKettrikFileDialog::~CKettrikFileDialog() {
    // A preview still rendering writes into the preview's file: it ends before the file goes.
    delete preview_->Render.data();
    if (preview_->Playing) {
        player_.Stop();
    }
    // The preview's TempWavFile deletes the last rendered file as it goes.
}

void CKettrikFileDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        preview_->Render != nullptr) {
        preview_->Render->Cancel();
        event->accept();
        return;
    }
    QFileDialog::keyPressEvent(event);
}

bool CKettrikFileDialog::PreviewRendering() const {
    return preview_->Render != nullptr;
}

QString CKettrikFileDialog::PathName() const {
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void CKettrikFileDialog::BuildPreviewPanel() {
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("previewPanel"));
    previewPanel_ = BuildUi<Ui::FileDialogPreviewPanel>(panel);

    // Below everything of Qt's own, on the left; the label column is made as wide as the
    // space before the comment box, so the box lines up with the file name box above it.
    if (auto* grid = qobject_cast<QGridLayout*>(QFileDialog::layout())) {
        grid->addWidget(panel, grid->rowCount(), 0, 1, grid->columnCount(),
                        Qt::AlignLeft | Qt::AlignTop);
        grid->setColumnMinimumWidth(
            0, std::max(0, previewPanel_.Comment->x() - grid->horizontalSpacing()));
    }
    // Below the panel, across the dialog: the preview's Play is often the first Play of all,
    // so a sound device that cannot be opened is told here, where the user is listening.
    soundNotice_ = new QLabel(this);
    soundNotice_->setObjectName(QStringLiteral("soundNotice"));
    soundNotice_->setWordWrap(true);
    soundNotice_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    soundNotice_->setFrameStyle(QFrame::StyledPanel | QFrame::Plain);
    soundNotice_->setMargin(4);
    soundNotice_->hide();
    if (auto* grid = qobject_cast<QGridLayout*>(QFileDialog::layout())) {
        grid->addWidget(soundNotice_, grid->rowCount(), 0, 1, grid->columnCount());
    }
    ShowSoundNotice(NoSoundDeviceNotice(player_));
}

void CKettrikFileDialog::ShowSoundNotice(const QString& text) {
    soundNotice_->setText(text);
    soundNotice_->setVisible(!text.isEmpty());
}

QString CKettrikFileDialog::SoundNotice() const {
    return soundNotice_->isHidden() ? QString() : soundNotice_->text();
}

// The folder of the last chosen file while it still exists; until the user has chosen one,
// the example library, so a first Open shows sounds to try rather than the home folder. A
// save never starts in a folder the user may not write (the installed examples, opened a
// moment ago): it starts in the user's own sounds folder, made on first use.
void CKettrikFileDialog::RestoreLayout() {
    const bool saving = acceptMode() == QFileDialog::AcceptSave;
    const QString lastFolder = QFile::decodeName(
        settings_.GetString(settings::FileDialog, settings::LastFolder, "").c_str());
    if (!lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() &&
        (!saving || FolderIsWritable(LocalPath(lastFolder)))) {
        setDirectory(lastFolder);
    } else if (saving) {
        if (const std::string own = MakeUserSoundsFolder(); !own.empty()) {
            setDirectory(QFile::decodeName(own.c_str()));
        }
    } else if (const std::string examples = InstalledExamplesFolder(); !examples.empty()) {
        setDirectory(QFile::decodeName(examples.c_str()));
    }

    auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"));
    QList<int> columns = tree ? DefaultColumnWidths(*tree) : QList<int>();
    if (const auto stored = ParseColumnWidths(QString::fromStdString(
            settings_.GetString(settings::FileDialog, settings::ColumnWidths, "")))) {
        columns = *stored;
    }
    int columnsWidth = 0;
    if (tree) {
        for (int i = 0; i < columns.size() && i < tree->header()->count(); ++i) {
            tree->header()->resizeSection(i, columns[i]);
            columnsWidth += columns[i];
        }
    }
    // Room for the places on the left ("Computer", a folder's name) as well.
    const int sidebarWidth = QFontMetrics(font()).horizontalAdvance(QStringLiteral("M")) * 11;
    if (auto* splitter = findChild<QSplitter*>(QStringLiteral("splitter"))) {
        splitter->setSizes({sidebarWidth, columnsWidth});
    }

    // Wide enough for the columns whole, beside the places, the scroll bar and the margins;
    // a stored size wins, kept within the screen and above what the controls need.
    const QSize hint = sizeHint().expandedTo(minimumSizeHint());
    QSize size(std::max(hint.width(), sidebarWidth + columnsWidth + 60),
               std::max(hint.height(), MinDialogHeight));
    const int storedWidth = settings_.GetInt(settings::FileDialog, settings::DialogWidth, 0);
    const int storedHeight = settings_.GetInt(settings::FileDialog, settings::DialogHeight, 0);
    if (storedWidth > 0 && storedHeight > 0) {
        size = QSize(storedWidth, storedHeight);
    }
    const QSize least = minimumSizeHint();
    if (const QScreen* shown = screen()) {
        size = size.boundedTo(shown->availableGeometry().size());
    }
    resize(size.expandedTo(least));
}

void CKettrikFileDialog::RememberLayout(bool accepted) {
    if (auto* tree = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QStringList widths;
        for (int i = 0; i < ColumnCount && i < tree->header()->count(); ++i) {
            widths << QString::number(tree->header()->sectionSize(i));
        }
        if (widths.size() == ColumnCount) {
            settings_.WriteString(settings::FileDialog, settings::ColumnWidths,
                                  widths.join(QLatin1Char(',')).toStdString());
        }
    }
    if (!isMaximized() && !isFullScreen()) {
        settings_.WriteInt(settings::FileDialog, settings::DialogWidth, width());
        settings_.WriteInt(settings::FileDialog, settings::DialogHeight, height());
    }
    if (accepted) {
        const QString path = PathName();
        const QString folder = path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
        // A folder chosen for saving that refuses new files is not offered again.
        const bool saving = acceptMode() == QFileDialog::AcceptSave;
        if (StorableFolder(folder) && (!saving || FolderIsWritable(LocalPath(folder)))) {
            settings_.WriteString(settings::FileDialog, settings::LastFolder, LocalPath(folder));
        }
    }
}

void CKettrikFileDialog::done(int result) {
    RememberLayout(result == QDialog::Accepted);
    QFileDialog::done(result);
}

void CKettrikFileDialog::ConnectSignals() {
    connect(this, &QFileDialog::currentChanged, this, &CKettrikFileDialog::OnSelectionChanged);
    connect(previewPanel_.AutoPlay, &QCheckBox::clicked, this,
            &CKettrikFileDialog::OnAutoPlayClicked);
    connect(previewPanel_.Play, &QPushButton::clicked, this, &CKettrikFileDialog::Play);
    connect(this, &QFileDialog::filterSelected, this, &CKettrikFileDialog::OnFilterSelected);
}

void CKettrikFileDialog::SelectFilter(int index) {
    const QStringList filters = nameFilters();
    if (index >= 0 && index < filters.size()) {
        selectNameFilter(filters[index]);
        OnFilterSelected(filters[index]);
    }
}

int CKettrikFileDialog::SelectedFilter() const {
    // Qt answers with the filter as shown, without the patterns it hides.
    const QString selected = selectedNameFilter();
    const QStringList filters = nameFilters();
    for (qsizetype i = 0; i < filters.size(); ++i) {
        if (filters[i] == selected || filters[i].startsWith(selected + QStringLiteral(" ("))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CKettrikFileDialog::OnFilterSelected(const QString& filter) {
    // The patterns are the last parenthesised group: "FLAC files, 16-bit (*.FLAC) (*.FLAC)".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QString first = filter.mid(open + 1).section(QLatin1Char(' '), 0, 0);
    QString extension = first.startsWith(QLatin1String("*.")) ? first.mid(2) : QString();
    extension.remove(QLatin1Char(')'));
    if (extension.isEmpty() || extension.compare(defaultSuffix_, Qt::CaseInsensitive) == 0) {
        setDefaultSuffix(defaultSuffix_);
    } else {
        setDefaultSuffix(extension.toLower());
    }
}

void CKettrikFileDialog::OnAutoPlayClicked(bool checked) {
    settings_.WriteString(settings::FileDialog, settings::AutoPlay, checked ? "1" : "0");
}

void CKettrikFileDialog::OnSelectionChanged(const QString& path) {
    // The list reports folders too; they have no comment and nothing to play.
    const QFileInfo info(path);
    if (path.isEmpty() || info.isDir()) {
        preview_->CurrentFile.clear();
        previewPanel_.Comment->clear();
        return;
    }
    ShowFile(path);
    if (previewPanel_.AutoPlay->isChecked()) {
        PlayCurrentFile();
    }
}

void CKettrikFileDialog::ShowFile(const QString& path) {
    preview_->CurrentFile = path;
    previewPanel_.Comment->setPlainText(
        QString::fromStdString(ReadCommentPreview(LocalPath(path))));
}

// The file named in the name box, when the user typed the name of an existing file there
// instead of picking it in the list: with the default extension added when it has none.
QString CKettrikFileDialog::TypedFile() const {
    const auto* nameBox = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameBox == nullptr || nameBox->text().trimmed().isEmpty()) {
        return {};
    }
    const QString typed = QDir(directory()).absoluteFilePath(nameBox->text().trimmed());
    // The default extension is written in capitals; files on disk mostly are not.
    const QString suffix = QLatin1Char('.') + defaultSuffix();
    for (const QString& candidate : {typed, typed + suffix, typed + suffix.toLower()}) {
        const QFileInfo info(candidate);
        if (info.exists() && !info.isDir()) {
            return info.absoluteFilePath();
        }
    }
    return {};
}

void CKettrikFileDialog::Play() {
    // While a preview renders, the button reads "Stop" and ends it.
    if (preview_->Render != nullptr) {
        preview_->Render->Cancel();
        return;
    }
    const QString typed = TypedFile();
    if (!typed.isEmpty() && typed != preview_->CurrentFile) {
        ShowFile(typed);
    }
    PlayCurrentFile();
}

void CKettrikFileDialog::PlayCurrentFile() {
    const QString path = preview_->CurrentFile;
    if (path.isEmpty()) {
        return;
    }
    if (PlaysDirectly(path)) {
        player_.Play(LocalPath(path));
        preview_->Playing = true;
        return;
    }
    // A newer choice replaces a preview still rendering: that one stops, and its thread ends,
    // before its file is deleted.
    delete preview_->Render.data();
    // Silence the old preview before its file is deleted and rendered anew.
    player_.Stop();
    Sound& sound = preview_->PreviewSound;
    LoadSound(LocalPath(path), sound);
    // The sample of a WAV-file oscillator lies beside the sound it belongs to.
    const std::string soundFolder = LocalPath(QFileInfo(path).absolutePath());
    if (previewer_ && previewer_(sound, soundFolder)) {
        preview_->Playing = true;
        return;
    }
    // A sound the player would refuse is not worth rendering; the preview stays quiet about it,
    // as it does about every sound it cannot play.
    const std::int64_t samples = RenderLength(sound);
    if (!WavClipFits(44 + 2 * static_cast<std::uint64_t>(samples), sound.SampleFrequency)) {
        return;
    }
    const std::string wavPath = preview_->TempWav.NewName(".wav");
    if (wavPath.empty()) {
        return;
    }
    const auto makeSink = [&wavPath](const std::atomic<bool>* cancel) {
        return std::make_unique<WavFileSink>(wavPath, cancel);
    };
    if (preview_->PlayText.isEmpty()) {
        preview_->PlayText = previewPanel_.Play->text();
    }
    previewPanel_.Play->setText(QStringLiteral("Stop"));
    preview_->Render = new RenderJob(
        sound, soundFolder, makeSink, nullptr,
        [this, wavPath](const RenderResult& result) {
            preview_->Render = nullptr;
            previewPanel_.Play->setText(preview_->PlayText);
            // A cancelled preview keeps nothing and plays nothing; a failed one is handed to
            // the player all the same, which says why it cannot play it.
            if (result.Cancelled) {
                preview_->TempWav.Discard();
                return;
            }
            player_.Play(wavPath);
            preview_->Playing = true;
        },
        this);
}

} // namespace kettrik
