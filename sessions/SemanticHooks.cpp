#include "sessions/SemanticHooks.h"

#include "sessions/ReplayClock.h"
#include "sessions/SessionEventWriter.h"

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSpinBox>

#include <optional>

namespace korvane {

namespace {

class DialogEventFilter : public QObject
{
public:
    DialogEventFilter(SessionEventWriter* writer, QObject* parent)
        : QObject(parent)
        , m_Writer(writer)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog)
            return false;
        SessionEvent record;
        record.type = SessionEventType::Dialog;
        record.ts = SessionClockNowMs();
        record.objectName = dialog->objectName();
        if (event->type() == QEvent::Show) {
            record.result = QStringLiteral("shown");
            m_Writer->Append(record);
            if (dialog->objectName().isEmpty())
                WarnUnnamedWidget(dialog, QStringLiteral("QDialog::show"));
        } else if (event->type() == QEvent::Hide || event->type() == QEvent::Close) {
            const int result = dialog->result();
            if (result != QDialog::Accepted && result != QDialog::Rejected)
                return false;
            record.result = result == QDialog::Accepted ? QStringLiteral("accepted") : QStringLiteral("rejected");
            m_Writer->Append(record);
        }
        return false;
    }

private:
    SessionEventWriter* m_Writer;
};

} // namespace

QStringList ObjectPath(const QObject* object)
{
    QStringList path;
    for (const QObject* o = object; o; o = o->parent()) {
        path.prepend(o->objectName().isEmpty() ? QStringLiteral("<%1>").arg(QLatin1String(o->metaObject()->className()))
                                               : o->objectName());
    }
    return path;
}

void WarnUnnamedWidget(const QObject* object, const QString& signalText)
{
    qWarning("[SessionRecorder] %s fired on unnamed widget %s at %s — add setObjectName(...) in its constructor so "
             "semantic replay can address it across versions.",
             qPrintable(signalText), object->metaObject()->className(),
             qPrintable(ObjectPath(object).join(QStringLiteral(" / "))));
}

SessionEvent MakeWidgetSetEvent(const QObject* widget, const QJsonValue& value)
{
    SessionEvent event;
    event.type = SessionEventType::WidgetSet;
    event.ts = SessionClockNowMs();
    event.objectName = widget->objectName();
    event.value = value;
    return event;
}

SessionEvent MakeProjectEvent(const QString& name, const QString& detail)
{
    SessionEvent event;
    event.type = SessionEventType::Project;
    event.ts = SessionClockNowMs();
    event.name = detail.isEmpty() ? name : name + QLatin1Char(':') + detail;
    return event;
}

SemanticHooks::SemanticHooks(SessionEventWriter* writer, QObject* parent)
    : QObject(parent)
    , m_Writer(writer)
{
}

SemanticHooks::~SemanticHooks()
{
    Uninstall();
}

void SemanticHooks::Write(const SessionEvent& event, const QObject* object, const char* signalText)
{
    if (!m_Writer)
        return;
    m_Writer->Append(event);
    if (object->objectName().isEmpty())
        WarnUnnamedWidget(object, QString::fromLatin1(signalText));
}

template <typename Widget, typename Signal, typename ToValue>
void SemanticHooks::HookAll(QObject* root, Signal signal, const char* signalText, ToValue toValue)
{
    for (Widget* widget : root->findChildren<Widget*>()) {
        const QPointer<Widget> guarded(widget);
        m_Connections << connect(widget, signal, this, [this, guarded, signalText, toValue](auto value) {
            if (!guarded)
                return;
            const std::optional<QJsonValue> json = toValue(value);
            if (json)
                Write(MakeWidgetSetEvent(guarded, *json), guarded, signalText);
        });
    }
}

bool SemanticHooks::Install(QObject* root)
{
    if (m_Installed || !m_Writer || !root)
        return false;
    for (QAction* action : root->findChildren<QAction*>()) {
        const QPointer<QAction> guarded(action);
        m_Connections << connect(action, &QAction::triggered, this, [this, guarded] {
            if (!guarded)
                return;
            SessionEvent event;
            event.type = SessionEventType::Action;
            event.ts = SessionClockNowMs();
            event.name = guarded->objectName();
            Write(event, guarded, "QAction::triggered");
        });
    }
    const auto same = [](auto value) { return std::optional<QJsonValue>(value); };
    HookAll<QAbstractSlider>(root, &QAbstractSlider::valueChanged, "QAbstractSlider::valueChanged", same);
    HookAll<QComboBox>(root, &QComboBox::currentIndexChanged, "QComboBox::currentIndexChanged", same);
    for (QLineEdit* edit : root->findChildren<QLineEdit*>()) {
        const QPointer<QLineEdit> guarded(edit);
        m_Connections << connect(edit, &QLineEdit::editingFinished, this, [this, guarded] {
            if (guarded)
                Write(MakeWidgetSetEvent(guarded, guarded->text()), guarded, "QLineEdit::editingFinished");
        });
    }
    HookAll<QCheckBox>(root, &QAbstractButton::toggled, "QCheckBox::toggled", same);
    HookAll<QRadioButton>(root, &QAbstractButton::toggled, "QRadioButton::toggled", [](bool checked) {
        // Unchecking follows from checking another button of the group.
        return checked ? std::optional<QJsonValue>(true) : std::nullopt;
    });
    HookAll<QSpinBox>(root, qOverload<int>(&QSpinBox::valueChanged), "QSpinBox::valueChanged", same);
    HookAll<QDoubleSpinBox>(root, qOverload<double>(&QDoubleSpinBox::valueChanged), "QDoubleSpinBox::valueChanged", same);
    if (!m_DialogFilter && QCoreApplication::instance()) {
        m_DialogFilter = new DialogEventFilter(m_Writer, this);
        QCoreApplication::instance()->installEventFilter(m_DialogFilter);
    }
    m_Installed = true;
    return true;
}

void SemanticHooks::Uninstall()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_Connections))
        disconnect(connection);
    m_Connections.clear();
    if (m_DialogFilter) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(m_DialogFilter);
        m_DialogFilter->deleteLater();
        m_DialogFilter = nullptr;
    }
    m_Installed = false;
}

void SemanticAppEvents::Write(SessionEvent event)
{
    if (!m_Writer || !m_Writer->IsOpen())
        return;
    m_Writer->Append(event);
}

void SemanticAppEvents::CloudAdded(const QString& path)
{
    Write(MakeProjectEvent(QStringLiteral("cloud-added:") + path, QString()));
}

void SemanticAppEvents::FenceRenamed(const QString& fenceId, const QString& newName)
{
    SessionEvent event = MakeProjectEvent(QStringLiteral("fence-renamed:") + fenceId, QString());
    event.value = newName;
    Write(event);
}

void SemanticAppEvents::FileRemoved(const QString& fileId)
{
    Write(MakeProjectEvent(QStringLiteral("file-removed:") + fileId, QString()));
}

void SemanticAppEvents::ModeChanged(const QString& mode)
{
    SessionEvent event;
    event.type = SessionEventType::ModeChange;
    event.ts = SessionClockNowMs();
    event.name = mode;
    Write(event);
}

void SemanticAppEvents::NavigateToCloud(const QString& cloudId)
{
    Write(MakeProjectEvent(QStringLiteral("navigate-to-cloud"), cloudId));
}

void SemanticAppEvents::ProjectClosed()
{
    Write(MakeProjectEvent(QStringLiteral("closed"), QString()));
}

void SemanticAppEvents::ProjectOpened(const QString& path)
{
    Write(MakeProjectEvent(QStringLiteral("opened"), path));
}

void SemanticAppEvents::ProjectSaved(const QString& path)
{
    Write(MakeProjectEvent(QStringLiteral("saved"), path));
}

void SemanticAppEvents::ResetCameraToCloud(const QString& cloudId)
{
    Write(MakeProjectEvent(QStringLiteral("reset-camera-to-cloud"), cloudId));
}

} // namespace korvane
