/*
 * Builds one record set of each kind passed to TDM::create here, twenty-four in all, each created
 * with the struct's owner object passed as owner. They are reachable one by one as fields or
 * together through recordSets(). Fields are initialized in declaration order, so every create call
 * runs after owner exists. Holding a QObject makes the struct neither copyable nor movable, so the
 * pointers always stay with the owner they were made with.
 */
#pragma once
// One record set of every kind the data module knows, under the program's names, for
// tests of the field lists and of decoding into each of them.

#include "recordset.h"
#include "untDM.h"

#include <QList>
#include <QObject>

namespace mivo::test
{

struct AllRecordSets {
    QObject owner;
    RecordSet *qrRestaurant = TDM::create(TDM::Set::Restaurant, &owner);
    RecordSet *qrTimeWindow = TDM::create(TDM::Set::TimeWindow, &owner);
    RecordSet *qrCities = TDM::create(TDM::Set::Cities, &owner);
    RecordSet *qrCategories = TDM::create(TDM::Set::Categories, &owner);
    RecordSet *qrPesOwner = TDM::create(TDM::Set::PesOwner, &owner);
    RecordSet *qrPesRestaurante = TDM::create(TDM::Set::PesRestaurante, &owner);
    RecordSet *qrPesCategorias = TDM::create(TDM::Set::PesCategorias, &owner);
    RecordSet *qrPesProdutos = TDM::create(TDM::Set::PesProdutos, &owner);
    RecordSet *qrVariacoes = TDM::create(TDM::Set::Variacoes, &owner);
    RecordSet *qrPesVariacoes = TDM::create(TDM::Set::PesVariacoes, &owner);
    RecordSet *qrVariationItem = TDM::create(TDM::Set::VariationItem, &owner);
    RecordSet *qrPesVariationItem = TDM::create(TDM::Set::PesVariationItem, &owner);
    RecordSet *qrPedidos = TDM::create(TDM::Set::Pedidos, &owner);
    RecordSet *qrHistorico = TDM::create(TDM::Set::Historico, &owner);
    RecordSet *qrPesBairros = TDM::create(TDM::Set::PesBairros, &owner);
    RecordSet *qrPesOwners = TDM::create(TDM::Set::PesOwners, &owner);
    RecordSet *qrPespartners = TDM::create(TDM::Set::Pespartners, &owner);
    RecordSet *qrTxt = TDM::create(TDM::Set::Txt, &owner);
    RecordSet *qrBairrosX = TDM::create(TDM::Set::BairrosX, &owner);
    RecordSet *qrExtrato = TDM::create(TDM::Set::Extrato, &owner);
    RecordSet *qrTotal = TDM::create(TDM::Set::Total, &owner);
    RecordSet *qrComissao = TDM::create(TDM::Set::Comissao, &owner);
    RecordSet *qrTComissao = TDM::create(TDM::Set::TComissao, &owner);
    RecordSet *qrSorteio = TDM::create(TDM::Set::Sorteio, &owner);

    QList<RecordSet *> recordSets() const
    {
        // Lists the same twenty-four sets in field order. A set added as a field but not here is
        // missed by any test that walks this list.
        return { qrRestaurant, qrTimeWindow, qrCities, qrCategories, qrPesOwner, qrPesRestaurante,
            qrPesCategorias, qrPesProdutos, qrVariacoes, qrPesVariacoes, qrVariationItem,
            qrPesVariationItem, qrPedidos, qrHistorico, qrPesBairros, qrPesOwners, qrPespartners,
            qrTxt, qrBairrosX, qrExtrato, qrTotal, qrComissao, qrTComissao, qrSorteio };
    }
};

} // namespace mivo::test
