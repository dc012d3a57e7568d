#pragma once

#include <QObject>
#include <QString>

namespace mivo
{

// The working state of the logged-in operator: the city the program works in, the
// restaurant chosen for the catalogue, and whether a city partner (bound to one city) is
// logged in. The main window writes it at log-in and on a change of city or restaurant;
// every window reads it from here.
class Session final : public QObject
{
    Q_OBJECT

public:
    static inline const QString NoCity = QStringLiteral("NOCITY");

    explicit Session(QObject *parent = nullptr);

    QString cityId() const { return m_cityId; }
    QString cityName() const { return m_cityName; }
    QString cep() const { return m_cep; }
    QString restaurantId() const { return m_restaurantId; }
    QString restaurantName() const { return m_restaurantName; }
    bool restricted() const { return m_restricted; }
    // The program's folder, with its trailing "/".
    QString programFolder() const { return m_programFolder; }

    void setCity(const QString &id, const QString &name, const QString &cep);
    void setRestaurant(const QString &id, const QString &name);
    void setRestricted(bool restricted);
    void setProgramFolder(const QString &folder);
    // Back to the state before any log-in (no city, no restaurant, not restricted).
    void reset();

Q_SIGNALS:
    void cityChanged();
    void restaurantChanged();

private:
    QString m_cityId = NoCity;
    QString m_cityName;
    QString m_cep;
    QString m_restaurantId;
    QString m_restaurantName;
    bool m_restricted = false;
    QString m_programFolder;
};

// The program's one session.
Session &session();

} // namespace mivo
