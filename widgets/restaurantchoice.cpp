/*
 * Runs the restaurant lookup for the session's city and, when the operator accepts, stores the
 * chosen record's ID and name as the session's restaurant.
 */
#include "restaurantchoice.h"

#include "untPesquisa.h"

#include "helpers.h"
#include "recordset.h"
#include "session.h"
#include "untDM.h"

namespace mivo
{

bool chooseRestaurant()
{
    QObject owner; // the lookup's rows live only while choosing
    RecordSet *restaurants = TDM::create(TDM::Set::PesRestaurante, &owner);
    restaurants->setIndexFieldNames(QStringLiteral("name"));
    TfrmPesquisa lookup;
    lookup.Rotulo = QStringLiteral(" Restaurante");
    lookup.TextoSQL = QStringLiteral("select * from restaurant where city_id = ")
        + QuotedSQL(session().cityId());
    lookup.Destino = restaurants;
    if (lookup.exec() != QDialog::Accepted)
        return false;
    // The record set's current record at accept time is the chosen row, so ID and name are read
    // before owner goes out of scope and takes the set with it.
    session().setRestaurant(
        restaurants->asString(QStringLiteral("ID")), restaurants->asString(QStringLiteral("name")));
    return true;
}

} // namespace mivo
