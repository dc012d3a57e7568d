#pragma once

#include "mdichild.h"

#include <QString>
#include <QStringList>

#include <functional>

class QAbstractButton;
class QCheckBox;
class QKeyEvent;
class QLineEdit;
class QToolButton;
class NumberEdit;

// The maintenance-form pattern shared by every register: modes, button and field
// toggling, the required check, the keys, the close rule, the centring in the MDI area,
// the deferred list load and the search-first flow. A register derives from it, calls
// setupUi, fills a Config and calls iniciarCadastro(); it then states only its
// variations, through the Config and the virtual hooks below.
//
// What the base finds on the form by itself:
//  - the command buttons by their object names btNovo, btPesquisar, btAlterar, btGravar,
//    btCancelar, btFechar (any may be missing); their clicks run the slots of the same
//    name + "Click". The accelerators are the captions' "&" letters.
//  - speed buttons: every QToolButton of the form with a name of its own (not "qt_...",
//    not a tab bar's scroll arrow) and without the dynamic property alternar=false.
//    AlternarBotoes flips them all, so they must start in their browse state (Store,
//    Cancel and lookup buttons disabled in the .ui).
//  - edit controls: plain edits (QLineEdit without input mask), masked edits (QLineEdit
//    with one; dynamic property manterLiterais=false when the stored text is the typed
//    characters alone, as for phones), numeric edits (NumberEdit) and check boxes.
//  - tags: the dynamic property "tag" (int, 0 when absent): 2 or more never editable,
//    1 required, 0 or less optional.
//  - hints: the dynamic property "hint" when present, else the tool tip. A hint not meant
//    to pop up on hover goes in "hint".
//  - creation order (the order of the required check): the order of the widgets in the
//    .ui file (uic creates them in that order). A register that needs another order
//    names its fields in Config::ordemCampos.
//
// What the base does for every register, beyond what every MDI child gets: the keys F2,
// F3, F5, Esc, F12 (and Enter as Tab when asked); closing only while btFechar is enabled.
// ModoEdicao is one per class (a Q_OBJECT subclass), kept for the whole run.
class TfrmCadastro : public MdiChild
{
    Q_OBJECT

public:
    enum class EditMode {
        Browse, // "L"
        Insert, // "I"
        Change // "A"
    };
    Q_ENUM(EditMode)

    enum class Variante {
        Basica, // plain edits only; no clearing on New (cities)
        Estendida // plain, masked and numeric edits, check boxes; New clears (search-first)
    };

    // A lookup beside an edit field: the button opens the lookup dialog; on OK the field
    // shows the chosen name and keeps the chosen id (idEscolhido). The button is a speed
    // button: disabled in browse mode, and disabled again after a store or a cancel.
    struct CampoPesquisa {
        QLineEdit *campo = nullptr;
        QAbstractButton *botao = nullptr;
        QString rotulo;
        std::function<QString()> sql;
        mivo::RecordSet *destino = nullptr;
        QString ordem = QStringLiteral("name"); // the lookup lists by it; empty = as fetched
        QString campoNome = QStringLiteral("name");
        QString campoId = QStringLiteral("id");
    };

    struct Config {
        Variante variante = Variante::Basica;

        // Registers with a list: loaded once per opening, after a delay so the window is
        // painted first. Leave sqlLista empty for a search-first register.
        mivo::RecordSet *lista = nullptr;
        std::function<QString()> sqlLista;
        QString textoAguarde;
        int atrasoCarga = 200;

        // Search-first registers: the lookup behind btPesquisar (F3).
        QString rotuloPesquisa;
        std::function<QString()> sqlPesquisa;
        mivo::RecordSet *destinoPesquisa = nullptr;
        QString ordemPesquisa = QStringLiteral("name");

        QLineEdit *edtID = nullptr; // receives NovoID on New
        QWidget *campoFoco = nullptr; // focused after a search and a change (the name)
        QStringList ordemCampos; // creation order when not the .ui order

        QString msgIncluir; // store confirmations
        QString msgAlterar;

        bool enterComoTab = false; // Enter moves to the next control and is swallowed
    };

    explicit TfrmCadastro(QWidget *parent = nullptr);
    ~TfrmCadastro() override;

    // The mode of this form class: one per class for the whole run.
    EditMode ModoEdicao() const;
    void setModoEdicao(EditMode modo);

    // ---- the pattern's building blocks
    virtual void AlternarBotoes();
    virtual void AlternarEdicao();
    virtual void LimparCampos();
    virtual bool CamposObrigatorios();
    static QString NovoID();

    // ---- helpers for the registers
    // A statement from a format text: each "%s" in turn takes the next value, as given
    // (pass QuotedSQL(text) for texts, a validated number bare). Values are not scanned
    // again, so a "%s" typed by the operator stays text.
    static QString sqlFormatado(const QString &formato, const QStringList &valores);
    // The lookup dialog with a label, a statement and a target ordered by `ordem`; true
    // on OK (the choice is the current record of `destino`).
    bool pesquisar(const QString &rotulo, const QString &sql, mivo::RecordSet *destino,
        const QString &ordem = QStringLiteral("name"));
    void adicionarPesquisa(const CampoPesquisa &pesquisa);
    // The id kept with a field filled by a lookup (empty when none).
    static QString idEscolhido(const QLineEdit *campo);
    static void setIdEscolhido(QLineEdit *campo, const QString &id);
    // The name behind a looked-up id: with the wait popup on screen (its text kept) and a short
    // pause so it is painted, fetches `sql` followed by the quoted id into `destino`.
    // Sets *achou (when given) to whether the fetch succeeded; the popup closes in every case.
    static QString nomeDoId(
        const QString &sql, const QString &id, mivo::RecordSet *destino, bool *achou = nullptr);
    // A stored id in a lookup field: keeps the id (idEscolhido) and shows the name nomeDoId
    // fetches for it; a failed fetch leaves the field's text as it was.
    static void mostrarEscolhido(
        QLineEdit *campo, const QString &id, const QString &sqlNome, mivo::RecordSet *destino);

    // ---- edit controls
    static int tag(const QObject *controle);
    static QString hint(const QWidget *controle);
    static bool ehEditSimples(const QObject *controle);
    static bool ehMascara(const QObject *controle);
    static bool ehNumerico(const QObject *controle);
    // A masked edit's text as stored: with the mask's literal characters when it keeps
    // them (the default), else the typed characters alone ("88999991234").
    static QString textoMascara(const QLineEdit *campo);
    // Puts a stored text (with or without the literals) into a masked edit.
    static void setTextoMascara(QLineEdit *campo, const QString &texto);

    // The controls in creation order.
    QList<QWidget *> camposEmOrdem() const;
    QList<QToolButton *> botoesRapidos() const;
    mivo::RecordSet *registroAtual() const { return m_registroAtual; }

    bool FormKeyDown(QKeyEvent *event) override;

public Q_SLOTS:
    virtual void btNovoClick();
    virtual void btPesquisarClick();
    virtual void btAlterarClick();
    virtual void btGravarClick();
    virtual void btCancelarClick();

protected:
    // Call once, after setupUi.
    void iniciarCadastro(const Config &config);
    const Config &config() const { return m_config; }

    // ---- hooks: each register states its variations here
    // Whether AlternarEdicao flips this edit (default: tag below 2).
    virtual bool alternavel(const QWidget *controle, int tag) const;
    // Copies a record (the list's current one, or the chosen search result) to the fields.
    virtual void copiarRegistro(mivo::RecordSet *registro);
    // Checks beyond the required fields (passwords, dates); false stops the store and
    // leaves the window in edit mode.
    virtual bool validarGravacao() { return true; }
    // The store of the current mode; true when it succeeded. The default stores
    // sqlIncluir()/sqlAlterar() with the Config's message and calls aposGravar on success.
    // A failed store keeps the window in its edit mode, so a later save stores for real.
    virtual bool gravar();
    virtual QString sqlIncluir() { return QString(); }
    virtual QString sqlAlterar() { return QString(); }
    // After a successful store: the local patch of the list, where the register has one.
    virtual void aposGravar(bool incluiu) { Q_UNUSED(incluiu); }
    // After New has set the id and the mode (defaults of a new record, focus).
    virtual void aposNovo() { }
    // After a store or a cancel has returned the window to browse mode.
    virtual void aposVoltarNavegacao() { }

    QToolButton *botao(const char *nome) const;
    bool temLista() const { return hasList(); }
    // Only in browse mode; in edit mode the request is refused without a message.
    bool canClose() const override;

private:
    void voltarNavegacao();
    void connectButton(const char *name, void (TfrmCadastro::*slot)());
    bool focarSePuder(QWidget *controle);
    bool exigir(QWidget *controle, bool vazio);

    Config m_config;
    QList<CampoPesquisa> m_pesquisas;
    mivo::RecordSet *m_registroAtual = nullptr;
};
