/*
 * Translates the texts of a Qt window in place, and can do so again for another language because
 * it keeps what each property held before the first change. The first translation walks the
 * window's objects, fills a record with one entry per text, adds the registered stores and then
 * writes the translations through Apply. A later language change skips the walk and replays the
 * entries, so lookups start from the recorded text and not from an earlier translation. Objects
 * added to the window after the walk therefore have no entry. The record hangs on the window as a
 * child object, which is how separate calls find it again.
 */
#include "localisation/qt/window_translation.h"

#include <QAction>
#include <QFont>
#include <QMetaProperty>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>
#include <vector>

namespace quillpack::localisation {

namespace {

// Properties that hold no interface text: names, style, paths, input masks, and the
// representations of a text document (whose re-setting would wipe what the user typed).
const QSet<QByteArray>& SkippedProperties() {
    // Matched by exact property name on any class, so a widget of the program with a property
    // called "html" is passed over too.
    static const QSet<QByteArray> names = {"objectName", "styleSheet",  "windowFilePath",
                                           "inputMask",  "html",        "markdown",
                                           "plainText",  "searchPaths", "supportedSchemes"};
    return names;
}

// QAction derives its icon text and tool tip from its text until they are set; such a
// derived value is no text of its own. This is Qt's derivation.
QString StrippedActionText(QString text) {
    text.remove(QStringLiteral("..."));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The index still moves on after a removal, so the character that slides into the gap is
        // not examined. That keeps one of a doubled pair: "Save && &Exit..." loses its dots first
        // and then becomes "Save & Exit".
        if (text.at(i) == u'&')
            text.remove(i, 1);
    }
    return text.trimmed();
}

// Were a derived value recorded, writing it back would set it explicitly, and it would stop
// following the action's text. With the text "&Open...", a tool tip of "Open" counts as derived
// and is left out, while "Open a script" gets an entry of its own.
bool IsDerivedActionText(const QObject* object, const QByteArray& property, const QString& v) {
    const auto* action = qobject_cast<const QAction*>(object);
    if (action == nullptr)
        return false;
    if (property == "iconText")
        return v == StrippedActionText(action->text());
    if (property == "toolTip")
        return v ==
               StrippedActionText(action->text().isEmpty() ? action->iconText() : action->text());
    return false;
}

// Qt's own dialogs build their contents themselves and translate them through the
// application's translators; only their own properties are ours to translate.
bool IsToolkitDialog(const QObject* object) {
    // Dialogs of the program derived from QDialog pass the first test as well; the class name's
    // leading letter then picks out Qt's, such as QFileDialog.
    return object->inherits("QDialog") && object->metaObject()->className()[0] == 'Q';
}

// One recorded text. Text and FontFamily fill `text`, List fills `list`, and Store fills `text`
// together with the index of its store and leaves the object null.
struct Entry {
    enum class Kind { Text, List, FontFamily, Store };
    Kind kind;
    // Turns null when the object is destroyed, so Apply can pass over a widget that has gone
    // instead of writing to it.
    QPointer<QObject> object;
    QByteArray property;
    QString text;
    QStringList list;
    // An index and not a pointer, because `stores` may move its elements when another store is
    // registered.
    std::size_t store = 0;
};

// The record of a window's untranslated texts; a child of the window, so it lives as long
// as the window does.
class TranslationRecord final : public QObject {
  public:
    explicit TranslationRecord(QObject* window) : QObject(window) {}

    std::vector<TextStore> stores;
    std::vector<Entry> entries;
    bool translated = false;
    std::string applied;
    // Not owned. A store registered after the translation is looked up through it, so it must
    // still exist then.
    Translator* translator = nullptr;  // the one the window was translated with
};

// Searches the direct children, where the constructor places the record. The class has no Q_OBJECT
// macro, so qobject_cast could not recognise it; dynamic_cast can.
TranslationRecord* FindRecord(const QObject* window) {
    for (QObject* child : window->children()) {
        if (auto* record = dynamic_cast<TranslationRecord*>(child))
            return record;
    }
    return nullptr;
}

TranslationRecord& RecordOf(QObject* window) {
    if (TranslationRecord* record = FindRecord(window))
        return *record;
    // The window, passed as parent, deletes the record; nothing here may free it.
    return *new TranslationRecord(window);
}

// Keeps the number and order of the elements, empty ones included, so that a position in the list
// still means the same element.
QStringList TranslateList(const QStringList& list, Translator& translator) {
    QStringList out;
    out.reserve(list.size());
    for (const QString& item : list)
        out.append(item.isEmpty() ? item : TranslateText(item, translator));
    return out;
}

QString TranslateStoreText(const TextStore& store, const QString& text, Translator& translator) {
    return store.form == TextStore::Form::Lines ? TranslateLines(text, translator)
                                                : TranslateText(text, translator);
}

// Collects entries without writing to any object. Visit follows both object-valued properties and
// children, and VisitProperty decides what becomes an entry.
class Walker {
  public:
    Walker(QObject* window, TranslationRecord& record) : window_(window), record_(record) {}

    void Visit(QObject* object) {
        // A property may be null or lead back to an object already seen, which would otherwise
        // send the walk round in circles. The record is skipped because it is itself a child of
        // the window.
        if (object == nullptr || visited_.contains(object) || object == &record_)
            return;
        visited_.insert(object);
        // Returning here leaves out the part's children as well. The window itself is exempt,
        // whatever its name.
        if (object != window_ && object->objectName().startsWith(QStringLiteral("qt_")))
            return;
        std::vector<QObject*> reached;
        const QMetaObject* meta = object->metaObject();
        // Counting from 0 takes in the properties inherited from base classes. Dynamic properties
        // are not in the meta-object and so are not recorded.
        for (int i = 0; i < meta->propertyCount(); ++i)
            VisitProperty(object, meta->property(i), reached);
        for (QObject* target : reached)
            Visit(target);
        // For one of Qt's dialogs the walk ends at its own properties and what they point to,
        // unless that dialog is the very window to translate.
        if (object == window_ || !IsToolkitDialog(object)) {
            // A copy, should reading a property create children.
            const QObjectList children = object->children();
            for (QObject* child : children)
                Visit(child);
        }
    }

  private:
    void VisitProperty(QObject* object, const QMetaProperty& property,
                       std::vector<QObject*>& reached) {
        if (!property.isReadable())
            return;
        const QMetaType type = property.metaType();
        // Tested before the check for a setter, so that objects behind read-only properties are
        // reached too.
        if (type.flags().testFlag(QMetaType::PointerToQObject)) {
            reached.push_back(property.read(object).value<QObject*>());
            return;
        }
        const QByteArray name = property.name();
        // The property Qt marks as USER is the one meant for the user's input, such as the text of
        // a QLineEdit; translating it would alter what was typed.
        if (!property.isWritable() || property.isUser() || SkippedProperties().contains(name))
            return;
        switch (type.id()) {
            case QMetaType::QString: {
                const QString text = property.read(object).toString();
                if (!text.isEmpty() && !IsDerivedActionText(object, name, text))
                    record_.entries.push_back({Entry::Kind::Text, object, name, text, {}, 0});
                return;
            }
            case QMetaType::QStringList: {
                const QStringList list = property.read(object).toStringList();
                // Joining gives an empty string exactly when each element is empty, and such a
                // list has nothing to look up.
                if (!list.join(QString()).isEmpty())
                    record_.entries.push_back({Entry::Kind::List, object, name, {}, list, 0});
                return;
            }
            case QMetaType::QFont: {
                const QString family = property.read(object).value<QFont>().family();
                if (object->isWidgetType() && !family.isEmpty())
                    record_.entries.push_back(
                        {Entry::Kind::FontFamily, object, name, family, {}, 0});
                return;
            }
            default:
                return;
        }
    }

    QObject* window_;
    TranslationRecord& record_;
    QSet<QObject*> visited_;
};

// Enters a registered store in the record.
void RecordStore(TranslationRecord& record, std::size_t index) {
    // A store that is empty at this moment gets no entry, so text it receives later is not touched
    // by a language change.
    const QString text = record.stores[index].get();
    if (!text.isEmpty())
        record.entries.push_back({Entry::Kind::Store, nullptr, {}, text, {}, index});
}

// Sets an entry's object to the translation of its recorded text: always when `again`,
// otherwise a text only where its translation differs from it (string lists and line stores
// are written back whole either way).
void Apply(TranslationRecord& record, const Entry& entry, Translator& translator, bool again) {
    if (entry.kind == Entry::Kind::Store) {
        const TextStore& store = record.stores[entry.store];
        const QString translated = TranslateStoreText(store, entry.text, translator);
        if (again || store.form == TextStore::Form::Lines || translated != entry.text)
            store.set(translated);
        return;
    }
    QObject* object = entry.object.data();
    if (object == nullptr)
        return;  // gone since the window was translated
    const char* property = entry.property.constData();
    switch (entry.kind) {
        case Entry::Kind::Text: {
            const QString translated = TranslateText(entry.text, translator);
            // On a repeat the object may still show the former language. If "Open" was shown as
            // "Öffnen" and the new language has no entry, the lookup gives "Open", equal to the
            // recorded text, yet it must be written.
            if (again || translated != entry.text)
                object->setProperty(property, translated);
            break;
        }
        case Entry::Kind::List:
            object->setProperty(property, TranslateList(entry.list, translator));
            break;
        case Entry::Kind::FontFamily: {
            const QString translated = TranslateText(entry.text, translator);
            if (again || translated != entry.text) {
                // Starts from the font the widget has now and replaces the family alone, so a size
                // or weight changed since the walk is kept.
                QFont font = object->property(property).value<QFont>();
                font.setFamily(translated);
                object->setProperty(property, font);
            }
            break;
        }
        case Entry::Kind::Store:
            break;
    }
}

}  // namespace

QString TranslateText(const QString& text, Translator& translator) {
    if (text.isEmpty())
        return text;
    // Held in a named variable because the view passed to the lookup points into these bytes.
    const QByteArray utf8 = text.toUtf8();
    const std::string translated = translator.Translate(
        std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    return QString::fromUtf8(translated.data(), static_cast<qsizetype>(translated.size()));
}

// Copies each line end from the input after the translated line. In "a\r\n\r\nb" the keys are "a"
// and "b"; the empty line in between adds just its "\r\n", and since nothing follows "b", no line
// end is added there.
QString TranslateLines(const QString& text, Translator& translator) {
    QString out;
    out.reserve(text.size());
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        if (end > start)
            out += TranslateText(text.mid(start, end - start), translator);
        qsizetype next = end;
        if (next < text.size())
            next += (text.at(next) == u'\r' && next + 1 < text.size() && text.at(next + 1) == u'\n')
                        ? 2
                        : 1;
        out += QStringView(text).mid(end, next - end);
        start = next;
    }
    return out;
}

void RegisterTextStore(QObject* window, TextStore store) {
    TranslationRecord& record = RecordOf(window);
    record.stores.push_back(std::move(store));
    // A store registered late joins a translated window at once.
    if (record.translated) {
        // RecordStore adds one entry, or none for an empty store; starting at the old end leaves
        // the entries already applied alone.
        const std::size_t first = record.entries.size();
        RecordStore(record, record.stores.size() - 1);
        for (std::size_t i = first; i < record.entries.size(); ++i)
            Apply(record, record.entries[i], *record.translator, false);
    }
}

void RegisterLineStore(QObject* window, std::function<QString()> get,
                       std::function<void(const QString&)> set) {
    RegisterTextStore(window, TextStore{TextStore::Form::Lines, std::move(get), std::move(set)});
}

void TranslateComponent(QObject* window, Translator& translator) {
    TranslationRecord& record = RecordOf(window);
    if (record.translated) {
        // Each of the two functions hands over to the other on opposite values of `translated`, so
        // the calls cannot go back and forth.
        RetranslateComponent(window, translator);
        return;
    }
    // Everything is read before anything is set: two properties may share one text (a
    // menu's title and its action's text), and a window's font reaches its controls.
    Walker(window, record).Visit(window);
    for (std::size_t i = 0; i < record.stores.size(); ++i)
        RecordStore(record, i);
    for (const Entry& entry : record.entries)
        Apply(record, entry, translator, false);
    record.translated = true;
    record.translator = &translator;
    record.applied = translator.ActiveLanguage();
}

void RetranslateComponent(QObject* window, Translator& translator) {
    TranslationRecord& record = RecordOf(window);
    if (!record.translated) {
        TranslateComponent(window, translator);
        return;
    }
    // Only the language codes are compared: another locale folder under the same code writes
    // nothing.
    if (record.applied == translator.ActiveLanguage())
        return;
    for (const Entry& entry : record.entries)
        Apply(record, entry, translator, true);
    record.translator = &translator;
    record.applied = translator.ActiveLanguage();
}

// Uses FindRecord and not RecordOf, so that asking does not attach a record to the window.
std::string AppliedLanguage(const QObject* window) {
    const TranslationRecord* record = FindRecord(window);
    return record != nullptr && record->translated ? record->applied : std::string();
}

}  // namespace quillpack::localisation
