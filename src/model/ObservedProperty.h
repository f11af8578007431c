#pragma once

#include <QObject>
#include <utility>

// Declaring the properties of the application model one line each. Every macro leaves the class in its
// private section; the value may be given its initial value right after the macro:
//
//     TESSORA_OBSERVED(bool, showInspector, ShowInspector) = true;
//
// A type with a comma in it is named through an alias first (using FolderPaths = QHash<qint64, QString>).
// The macros are meant for classes on one thread (the GUI thread): nothing here locks.

// An observed property: the Q_PROPERTY, the getter name(), the setter setName(value), the signal
// nameChanged() and the field name_. The setter always stores the value but emits the signal only when
// the new value differs from the stored one by operator== (lists element by element, sets and maps as
// wholes, optionals absent == absent).
#define TESSORA_OBSERVED(Type, name, Name)               \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed) \
public:                                                  \
    const Type& name() const { return name##_; }         \
    void set##Name(Type value) {                         \
        const bool changed = !(name##_ == value);        \
        name##_ = std::move(value);                      \
        if (changed) Q_EMIT name##Changed();             \
    }                                                    \
    Q_SIGNAL void name##Changed();                       \
                                                         \
private:                                                 \
    Type name##_

// An observed property of a type without equality: every write emits nameChanged(), also when nothing
// changed.
#define TESSORA_OBSERVED_EVERY_WRITE(Type, name, Name)   \
    Q_PROPERTY(Type name READ name NOTIFY name##Changed) \
public:                                                  \
    const Type& name() const { return name##_; }         \
    void set##Name(Type value) {                         \
        name##_ = std::move(value);                      \
        Q_EMIT name##Changed();                          \
    }                                                    \
    Q_SIGNAL void name##Changed();                       \
                                                         \
private:                                                 \
    Type name##_

// An observed optional value that runs change in place: TESSORA_OBSERVED plus updateName(change), which
// calls change(value&) on the present value and emits nameChanged() every time, without comparing; while
// the value is absent it does nothing and answers false. Progress reports use it, so that a report that
// arrives after its run has ended changes nothing.
#define TESSORA_OBSERVED_IN_PLACE(Type, name, Name) \
public:                                             \
    template <typename Change>                      \
    bool update##Name(Change&& change) {            \
        if (!name##_) return false;                 \
        std::forward<Change>(change)(*name##_);     \
        Q_EMIT name##Changed();                     \
        return true;                                \
    }                                               \
    TESSORA_OBSERVED(Type, name, Name)

// An unobserved property: the getter name() and the field name_, written directly by the class's own
// code; writing it notifies nobody.
#define TESSORA_FIELD(Type, name)                \
public:                                          \
    const Type& name() const { return name##_; } \
                                                 \
private:                                         \
    Type name##_

// An unobserved property kept in a subject's state: the getter name() answers state.name, which the
// class's own code writes directly. The subject's state type declares the field with the rule it keeps.
#define TESSORA_FIELD_IN(Type, name, state)         \
public:                                             \
    const Type& name() const { return state.name; } \
                                                    \
private:                                            \
    static_assert(true)
