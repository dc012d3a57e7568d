#!/usr/bin/env python3
"""Demo data, scale data and demo pictures of the Mivo platform database.

  generate.py [--now SECONDS]            demo data as SQL on standard output
  generate.py --pictures DIR             write the demo pictures into DIR (kept files are reused)
  generate.py --scale [--customers N] [--orders N] [--products N] [--now SECONDS]
                                         scale data as SQL (loaded on top of the demo data)
  generate.py --logins                   the demo log-ins, one per line

The SQL expects the database selected and the session variables @salt1, @salt2 and
@salt3 set to the stack's digest salts: partner and owner passwords are stored as
md5(md5(salt1 + md5(password) + salt2) + salt3), computed by the server at load time.

Everything is derived from fixed seeds: the same --now gives byte-identical SQL, and
ids are name-based GUIDs, so pictures and rows keep their names from one load to the
next. Instants are Unix seconds; local time is UTC-3, as the desktop program assumes.
Standard library only.
"""

import argparse
import os
import random
import re
import shutil
import subprocess
import sys
import textwrap
import time
import uuid
from datetime import datetime, timedelta, timezone

LOCAL_OFFSET = 10800  # seconds behind UTC
NAMESPACE = uuid.UUID("6f1c2a3e-9b7d-4c1e-8a55-2d0f3b9e7c41")

MASTER_LOGIN = ("MIVO", "12345678")
TOOLS_PASSWORD = "1234"
PARTNER_PASSWORD = "parc1234"
OWNER_PASSWORD = "dono1234"


def guid(*parts):
    """A deterministic record id in the client's form: upper-case 8-4-4-4-12."""
    return str(uuid.uuid5(NAMESPACE, "/".join(str(p) for p in parts))).upper()


def q(value):
    """A SQL literal. The loader turns on NO_BACKSLASH_ESCAPES, so only quotes are doubled."""
    if value is None:
        return "NULL"
    if isinstance(value, bool):
        return "1" if value else "0"
    if isinstance(value, (int, float)):
        return repr(value)
    text = str(value)
    if "\\" in text:
        raise ValueError("demo text must not hold a backslash: %r" % text)
    return "'" + text.replace("'", "''") + "'"


def money(cents):
    """Cents as a SQL decimal text."""
    return "%d.%02d" % divmod(cents, 100)


def brl(cents):
    """Cents as Brazilian money text: 1.234,56."""
    sign = "-" if cents < 0 else ""
    units, rest = divmod(abs(cents), 100)
    return "%s%s,%02d" % (sign, "{:,}".format(units).replace(",", "."), rest)


def wrap(text, width, indent=""):
    return [text] if len(text) <= width else textwrap.wrap(text, width, subsequent_indent=indent)


def local_time(ts):
    return datetime.fromtimestamp(ts - LOCAL_OFFSET, timezone.utc)


# --------------------------------------------------------------------------------------
# The catalogue
# --------------------------------------------------------------------------------------

CITIES = [
    # key, name, cep, enabled, area code, neighbourhoods
    ("fortaleza", "Fortaleza", 60000000, 1, "85", [
        "Aldeota", "Meireles", "Centro", "Benfica", "Fátima", "Cocó", "Praia de Iracema",
        "Papicu", "Varjota", "Dionísio Torres", "Messejana", "Parangaba", "Montese",
        "Joaquim Távora"]),
    ("juazeiro", "Juazeiro do Norte", 63000000, 1, "88", [
        "Centro", "Lagoa Seca", "Salesianos", "Pirajá", "Triângulo", "São Miguel",
        "Franciscanos", "Romeirão", "Santa Tereza", "Limoeiro", "Tiradentes", "João Cabral"]),
    ("saopaulo", "São Paulo", 1001000, 1, "11", [
        "Bela Vista", "Pinheiros", "Vila Mariana", "Moema", "Liberdade", "Consolação",
        "Perdizes", "Itaim Bibi", "Santana", "Tatuapé", "Mooca", "Vila Madalena",
        "Jardim Paulista"]),
    ("crato", "Crato", 63100000, 0, "88", ["Centro", "Pimenta", "Seminário", "Muriti"]),
]

# Picture styles: what the tile draws and its two background colours.
STYLES = {
    "pizza": ("#ff9a44", "#c0392b"),
    "burger": ("#ffd86f", "#fc6262"),
    "drink": ("#43cea2", "#185a9d"),
    "acai": ("#cc95c0", "#5f2c82"),
    "sushi": ("#f7f7f7", "#2c3e50"),
    "plate": ("#f6d365", "#8e5a2b"),
    "pastel": ("#fceabb", "#f8b500"),
    "dessert": ("#fbd3e9", "#bb377d"),
    "bread": ("#f3e7c9", "#a0522d"),
    "logo": ("#ffffff", "#7b1e1e"),
}

# Dishes shared by many menus: same name, same picture file (what the picture search finds).
DRINKS = [
    ("Coca-Cola Lata 350ml", "Refrigerante gelado", 600, "drink"),
    ("Guaraná Antarctica 2L", "Refrigerante guaraná para a família", 1200, "drink"),
    ("Suco de Cajá 500ml", "Suco natural da fruta", 900, "drink"),
    ("Água Mineral 500ml", "Sem gás", 350, "drink"),
]

# Each restaurant: key, city, name, style of its logo, description, flags, menu.
# Menu: category -> [(product name, description, price in cents, picture style)]
RESTAURANTS = [
    dict(key="acai-praia", city="fortaleza", name="Açaí da Praia", style="acai",
         address="Av. Beira Mar, 2120 - Meireles", phone="85988120034",
         description="Açaí cremoso com complementos à vontade", delivery_fee=400, min_order=1500,
         delivery_time="20-40", online_payment=1, delivery_credit_card=1,
         hours=[("10:00", "22:00")], sunday=("14:00", "22:00"),
         menu={
             "Açaí no copo": [
                 ("Açaí 300ml", "Açaí puro batido com guaraná", 1290, "acai"),
                 ("Açaí 500ml", "Açaí com banana e granola", 1890, "acai"),
                 ("Açaí 700ml", "Açaí com três complementos", 2490, "acai"),
             ],
             "Tigelas": [
                 ("Tigela Tropical", "Açaí, morango, kiwi e leite condensado", 2790, "acai"),
                 ("Cupuaçu Cremoso 500ml", "Creme de cupuaçu com castanha", 1990, "dessert"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="bella-napoli", city="fortaleza", name="Pizzaria Bella Napoli", style="pizza",
         address="Rua Silva Paulet, 1500 - Aldeota", phone="85932245566",
         description="Pizzas no forno a lenha desde 1998", delivery_fee=600, min_order=3000,
         delivery_time="40-60", online_payment=1, delivery_credit_card=1,
         hours=[("18:00", "23:59")], sunday=("18:00", "23:00"),
         menu={
             "Pizzas Tradicionais": [
                 ("Pizza Calabresa", "Calabresa, cebola e azeitonas", 4490, "pizza"),
                 ("Pizza Mussarela", "Mussarela, tomate e orégano", 3990, "pizza"),
                 ("Pizza Portuguesa", "Presunto, ovo, cebola e ervilha", 4790, "pizza"),
                 ("Pizza Frango com Catupiry", "Frango desfiado e Catupiry", 4790, "pizza"),
             ],
             "Pizzas Especiais": [
                 ("Pizza Carne de Sol", "Carne de sol, queijo coalho e cebola roxa", 5690, "pizza"),
                 ("Pizza Quatro Queijos", "Mussarela, provolone, parmesão e gorgonzola", 5290, "pizza"),
             ],
             "Pizzas Doces": [
                 ("Pizza Romeu e Julieta", "Goiabada com queijo", 4290, "dessert"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="sabor-sertao", city="fortaleza", name="Sabor do Sertão", style="plate",
         address="Rua Padre Valdevino, 830 - Joaquim Távora", phone="85987710022",
         description="Comida regional cearense", delivery_fee=500, min_order=2000,
         delivery_time="30-50", online_payment=0, delivery_credit_card=1,
         hours=[("11:00", "15:00"), ("18:00", "22:00")], sunday=("11:00", "15:00"),
         menu={
             "Pratos Regionais": [
                 ("Baião de Dois com Carne de Sol", "Arroz, feijão verde, queijo coalho e nata", 3490, "plate"),
                 ("Panelada", "Panelada tradicional com arroz e farofa", 3290, "plate"),
                 ("Paçoca de Carne de Sol", "Paçoca pilada com banana frita", 2990, "plate"),
                 ("Galinha Caipira", "Galinha ao molho pardo, arroz e pirão", 3890, "plate"),
             ],
             "Petiscos": [
                 ("Macaxeira Frita", "Porção de macaxeira crocante", 1890, "pastel"),
                 ("Queijo Coalho na Brasa", "Com melaço de cana", 2190, "bread"),
             ],
             "Sobremesas": [
                 ("Cartola", "Banana, queijo coalho, açúcar e canela", 1490, "dessert"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="sushi-mar", city="fortaleza", name="Sushi Mar", style="sushi",
         address="Av. Santos Dumont, 3131 - Papicu", phone="85930335577",
         description="Culinária japonesa com peixe fresco do dia", delivery_fee=800, min_order=4000,
         delivery_time="45-70", online_payment=1, delivery_credit_card=1,
         hours=[("18:00", "23:00")], sunday=None, closed_today=True,
         menu={
             "Combinados": [
                 ("Combinado Mar 20 peças", "Sushis, sashimis e uramakis", 7990, "sushi"),
                 ("Combinado Salmão 15 peças", "Só salmão", 6490, "sushi"),
             ],
             "Temakis": [
                 ("Temaki Salmão", "Salmão, cream cheese e cebolinha", 2890, "sushi"),
                 ("Temaki Skin", "Pele de salmão grelhada", 2190, "sushi"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="burger-aldeota", city="fortaleza", name="Burger Aldeota", style="burger",
         address="Rua Tibúrcio Cavalcante, 980 - Aldeota", phone="85991003344",
         description="Hambúrgueres artesanais na brasa", delivery_fee=500, min_order=2500,
         delivery_time="30-45", online_payment=1, delivery_credit_card=1, is_new=1,
         hours=[("17:00", "23:30")], sunday=("17:00", "23:30"),
         menu={
             "Hambúrgueres": [
                 ("X-Burger Clássico", "Pão brioche, blend 150g, queijo e salada", 2490, "burger"),
                 ("X-Bacon Duplo", "Dois blends, bacon crocante e cheddar", 3490, "burger"),
                 ("Burger Nordestino", "Carne de sol desfiada e queijo coalho", 3290, "burger"),
             ],
             "Acompanhamentos": [
                 ("Batata Frita Grande", "Com maionese da casa", 1590, "pastel"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="cantinho-caririense", city="juazeiro", name="Cantinho Caririense", style="plate",
         address="Rua São Pedro, 455 - Centro", phone="88935121100",
         description="O melhor da cozinha do Cariri", delivery_fee=300, min_order=1500,
         delivery_time="30-50", online_payment=0, delivery_credit_card=0,
         hours=[("10:30", "15:00")], sunday=("10:30", "14:00"),
         menu={
             "Pratos do Dia": [
                 ("Feijoada Caririense", "Feijoada com arroz, couve e farofa", 2790, "plate"),
                 ("Carne de Sol com Macaxeira", "Carne de sol na manteiga da terra", 3190, "plate"),
                 ("Mugunzá Salgado", "Milho branco com carnes", 1990, "plate"),
             ],
             "Sobremesas": [
                 ("Doce de Leite Caseiro", "Pote de 200g", 890, "dessert"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="pizzaria-cariri", city="juazeiro", name="Pizzaria do Cariri", style="pizza",
         address="Av. Leão Sampaio, 2000 - Lagoa Seca", phone="88988014455",
         description="Pizza e esfiha para toda a família", delivery_fee=400, min_order=2500,
         delivery_time="40-60", online_payment=1, delivery_credit_card=1,
         hours=[("18:00", "23:30")], sunday=("18:00", "23:30"),
         menu={
             "Pizzas": [
                 ("Pizza Calabresa", "Calabresa, cebola e azeitonas", 3990, "pizza"),
                 ("Pizza Nordestina", "Carne de sol, queijo coalho e jerimum", 4590, "pizza"),
                 ("Pizza Mussarela", "Mussarela, tomate e orégano", 3590, "pizza"),
             ],
             "Esfihas": [
                 ("Esfiha de Carne", "Unidade", 550, "pastel"),
                 ("Esfiha de Queijo", "Unidade", 550, "pastel"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="pastelaria-jua", city="juazeiro", name="Pastelaria Juá", style="pastel",
         address="Rua Santa Luzia, 120 - Salesianos", phone="88999887766",
         description="Pastéis crocantes e caldo de cana", delivery_fee=250, min_order=1000,
         delivery_time="20-35", online_payment=0, delivery_credit_card=1, soon=1,
         hours=[("08:00", "12:00"), ("15:00", "21:00")], sunday=None,
         menu={
             "Pastéis": [
                 ("Pastel de Carne", "Carne moída temperada", 800, "pastel"),
                 ("Pastel de Queijo", "Mussarela derretida", 750, "pastel"),
                 ("Pastel de Frango com Catupiry", "Frango desfiado", 900, "pastel"),
             ],
             "Bebidas": [
                 ("Caldo de Cana 500ml", "Geladinho", 600, "drink"),
             ] + DRINKS[:2],
         }),
    dict(key="emporio-pao-de-queijo", city="saopaulo", name="Empório Pão de Queijo", style="bread",
         address="Rua Augusta, 1300 - Consolação", phone="11955443322",
         description="Pão de queijo mineiro e cafés especiais", delivery_fee=700, min_order=2000,
         delivery_time="25-40", online_payment=1, delivery_credit_card=1,
         hours=[("07:00", "19:00")], sunday=("08:00", "14:00"),
         menu={
             "Pão de Queijo": [
                 ("Pão de Queijo Tradicional", "Porção com 10 unidades", 1690, "bread"),
                 ("Pão de Queijo Recheado", "Com requeijão ou goiabada", 1190, "bread"),
             ],
             "Cafés": [
                 ("Café Coado 300ml", "Grãos do sul de Minas", 790, "drink"),
                 ("Cappuccino", "Com canela", 1190, "drink"),
             ],
             "Doces": [
                 ("Bolo de Fubá com Goiabada", "Fatia", 990, "dessert"),
                 ("Brigadeiro Gourmet", "Caixa com 4", 1590, "dessert"),
             ],
         }),
    dict(key="temaki-liberdade", city="saopaulo", name="Temaki Liberdade", style="sushi",
         address="Rua Galvão Bueno, 250 - Liberdade", phone="11933221100",
         description="Temakis e yakisoba no coração da Liberdade", delivery_fee=900, min_order=3500,
         delivery_time="40-60", online_payment=1, delivery_credit_card=1,
         hours=[("11:30", "15:00"), ("18:00", "23:00")], sunday=("12:00", "22:00"),
         menu={
             "Temakis": [
                 ("Temaki Salmão", "Salmão, cream cheese e cebolinha", 3290, "sushi"),
                 ("Temaki Atum", "Atum fresco e gergelim", 3490, "sushi"),
             ],
             "Pratos Quentes": [
                 ("Yakisoba de Frango", "Macarrão, legumes e frango", 3990, "plate"),
                 ("Guioza 6 unidades", "Pastelzinho japonês de porco", 2290, "pastel"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="hamburgueria-vila", city="saopaulo", name="Hamburgueria Vila Madalena", style="burger",
         address="Rua Aspicuelta, 400 - Vila Madalena", phone="11977665544",
         description="Smash burgers e milk-shakes", delivery_fee=800, min_order=3000,
         delivery_time="35-55", online_payment=1, delivery_credit_card=1, closed_by_mivo=1,
         hours=[("18:00", "23:59")], sunday=("12:00", "23:59"),
         menu={
             "Burgers": [
                 ("Smash Duplo", "Dois smash de 80g, cheddar e picles", 3290, "burger"),
                 ("Burger de Costela", "Costela desfiada e barbecue", 3890, "burger"),
             ],
             "Milk-shakes": [
                 ("Milk-shake de Doce de Leite", "500ml", 2190, "dessert"),
             ],
             "Bebidas": DRINKS,
         }),
    dict(key="cafe-crato", city="crato", name="Café do Crato", style="bread", enabled=0, soon=1,
         address="Praça da Sé, 12 - Centro", phone="88935230000",
         description="Em breve no Crato", delivery_fee=300, min_order=1000,
         delivery_time="20-30", online_payment=0, delivery_credit_card=0,
         hours=[("07:00", "18:00")], sunday=None,
         menu={
             "Cafés": [
                 ("Café Coado 300ml", "Grãos do sul de Minas", 590, "drink"),
                 ("Tapioca de Queijo Coalho", "Com manteiga da terra", 890, "pastel"),
             ],
         }),
]

# Variation groups by product style: (group, min, max, greater, [(item, description, cents)])
VARIATIONS = {
    "pizza": [
        ("Tamanho", 1, 1, 0, [("Broto", "4 fatias", 0), ("Média", "6 fatias", 800),
                              ("Grande", "8 fatias", 1500)]),
        ("Segundo sabor", 0, 1, 1, [("Calabresa", "Meia pizza", 0), ("Mussarela", "Meia pizza", 0),
                                    ("Frango com Catupiry", "Meia pizza", 0)]),
        ("Borda", 0, 1, 0, [("Catupiry", "Borda recheada", 800), ("Cheddar", "Borda recheada", 800),
                            ("Chocolate", "Borda doce", 900)]),
    ],
    "burger": [
        ("Ponto da carne", 1, 1, 0, [("Mal passado", None, 0), ("Ao ponto", None, 0),
                                     ("Bem passado", None, 0)]),
        ("Adicionais", 0, 4, 0, [("Bacon", "Fatias crocantes", 400), ("Queijo extra", "Cheddar", 300),
                                 ("Ovo", "Frito na chapa", 250), ("Cebola caramelizada", None, 350)]),
    ],
    "acai": [
        ("Complementos", 0, 5, 0, [("Granola", None, 0), ("Leite em pó", None, 0), ("Banana", None, 0),
                                   ("Morango", None, 200), ("Leite condensado", None, 150),
                                   ("Paçoca", None, 150)]),
    ],
    "sushi": [
        ("Molhos", 0, 2, 0, [("Shoyu", "Sachê", 0), ("Tarê", "Molho agridoce", 150),
                             ("Gengibre", "Conserva", 0)]),
    ],
    "plate": [
        ("Acompanhamento", 1, 2, 0, [("Arroz branco", None, 0), ("Farofa", None, 0),
                                     ("Vinagrete", None, 0), ("Feijão verde", None, 300)]),
    ],
}

FIRST_NAMES = [
    "Maria", "José", "Ana", "João", "Francisco", "Antônio", "Francisca", "Luiz", "Raimunda",
    "Paulo", "Carlos", "Mariana", "Luana", "Tiago", "Cícero", "Iracema", "Gabriel", "Júlia",
    "Letícia", "Rafael", "Beatriz", "Fernanda", "Conceição", "Pedro", "Lucas", "Camila",
    "Aline", "Marcos", "Sebastião", "Rita", "Tereza", "Vitória", "Íris", "Caio", "Débora",
    "Edson", "Fábio", "Gustavo", "Helena", "Igor", "Jéssica", "Kátia", "Leandro", "Márcia",
    "Natália", "Otávio", "Patrícia", "Renata", "Sérgio", "Valéria", "Wesley", "Yasmin",
]
LAST_NAMES = [
    "Silva", "Santos", "Oliveira", "Sousa", "Lima", "Pereira", "Ferreira", "Alves",
    "Rodrigues", "Gomes", "Araújo", "Ribeiro", "Carvalho", "Barbosa", "Cavalcante",
    "Bezerra", "Holanda", "Nogueira", "Magalhães", "Gonçalves", "Brandão", "Macêdo",
    "Feitosa", "Tavares", "Moreira", "Teixeira", "Conceição", "Assunção", "Damasceno",
]

PARTNERS = [
    ("FORTALEZA", "fortaleza", "Regina Holanda", "regina.holanda@mivo.com.br", "85999001122"),
    ("CARIRI", "juazeiro", "Cícero Feitosa", "cicero.feitosa@mivo.com.br", "88999113344"),
    ("SAMPA", "saopaulo", "Fábio Gonçalves", "fabio.goncalves@mivo.com.br", "11988776655"),
    ("CRATO", "crato", "Luana Brandão", "luana.brandao@mivo.com.br", "88998012233"),
]

OWNERS = [
    # restaurant, name, e-mail, phone, type (1 = proprietor), active
    ("bella-napoli", "Giuseppe Moreira", "giuseppe@bellanapoli.com.br", "85988771100", 1, 1),
    ("bella-napoli", "Ana Paula Rocha", "anapaula@bellanapoli.com.br", "85988771101", 0, 1),
    ("acai-praia", "Marcos Tavares", "marcos@acaidapraia.com.br", "85987001234", 1, 1),
    ("sabor-sertao", "Raimunda Bezerra", "raimunda@sabordosertao.com.br", "85986112233", 1, 1),
    ("cantinho-caririense", "Sebastião Macêdo", "sebastiao@cantinhocaririense.com.br",
     "88988223344", 1, 1),
    ("pizzaria-cariri", "Débora Nogueira", "debora@pizzariadocariri.com.br", "88987334455", 1, 1),
    ("emporio-pao-de-queijo", "Helena Magalhães", "helena@emporiopaodequeijo.com.br",
     "11987445566", 1, 1),
    ("hamburgueria-vila", "Igor Damasceno", "igor@hamburgueriavila.com.br", "11986556677", 1, 0),
]

COUPONS = [
    # key, description, code, limit, cents, days to expiry, once, restaurant, enabled
    ("bemvindo", "Boas-vindas: R$ 10 no primeiro pedido", "BEMVINDO10", 500, 1000, 60, 1, None, 1),
    ("pizza15", "R$ 15 em pizzas da Bella Napoli", "PIZZA15", 100, 1500, 30, 0, "bella-napoli", 1),
    ("frete", "Entrega grátis até R$ 5", "FRETEGRATIS", 1000, 500, 90, 0, None, 1),
    ("acai5", "R$ 5 no Açaí da Praia", "ACAI5", 200, 500, 45, 1, "acai-praia", 1),
    ("cariri", "Semana do Cariri", "CARIRI10", 300, 1000, 20, 1, "pizzaria-cariri", 1),
    ("ouro", "Cupom d'Ouro - clientes fiéis", "DOURO20", 50, 2000, 15, 1, None, 1),
    ("natal", "Natal Mivo (encerrado)", "NATAL", 1000, 1500, -120, 1, None, 0),
    ("sp", "São Paulo em casa", "SAMPA8", 250, 800, 40, 0, None, 1),
]


def product_picture(name, style):
    """Same dish name + style = same picture file, across restaurants."""
    ext = ".png" if sum(map(ord, name)) % 5 == 0 else ".jpg"
    return guid("picture", style, name) + ext, name, style


def restaurant_picture(r):
    return guid("logo", r["key"]) + ".jpg", r["name"], "logo"


def build_catalogue():
    """Expands the tables above into rows (dicts), ids included."""
    cat = dict(cities=[], neighborhoods=[], restaurants=[], categories=[], products=[],
               variations=[], items=[], pictures={}, hoods_by_city={})
    for key, name, cep, enabled, ddd, hoods in CITIES:
        cid = guid("city", key)
        cat["cities"].append(dict(id=cid, key=key, name=name, cep=cep, enabled=enabled, ddd=ddd))
        rows = []
        for h in hoods:
            rows.append(dict(id=guid("neighborhood", key, h), name=h, city_id=cid))
        cat["neighborhoods"] += rows
        cat["hoods_by_city"][key] = rows
    city_id = {c["key"]: c["id"] for c in cat["cities"]}

    for r in RESTAURANTS:
        rid = guid("restaurant", r["key"])
        pic = restaurant_picture(r)
        cat["pictures"][pic[0]] = pic
        row = dict(r, id=rid, city_id=city_id[r["city"]], image=pic[0],
                   cep=[c for c in cat["cities"] if c["key"] == r["city"]][0]["cep"],
                   products=[])
        cat["restaurants"].append(row)
        for order, (cname, products) in enumerate(r["menu"].items(), start=1):
            cgid = guid("category", r["key"], cname)
            cat["categories"].append(dict(id=cgid, name=cname, restaurant_id=rid,
                                          order_index=order))
            for pname, desc, cents, style in products:
                pic = product_picture(pname, style)
                cat["pictures"][pic[0]] = pic
                prod = dict(id=guid("product", r["key"], pname), restaurant_id=rid, name=pname,
                            description=desc, price=cents, price_start=cents, img=pic[0],
                            category_id=cgid, style=style, code="%s-%03d" % (
                                r["key"][:3].upper(), len(row["products"]) + 1))
                row["products"].append(prod)
                cat["products"].append(prod)
                for gorder, (gname, gmin, gmax, greater, items) in enumerate(
                        VARIATIONS.get(style, []), start=1):
                    gid = guid("variation", prod["id"], gname)
                    cat["variations"].append(dict(id=gid, product_id=prod["id"], name=gname,
                                                  order_index=gorder, min=gmin, max=gmax,
                                                  greater=greater))
                    for iname, idesc, icents in items:
                        cat["items"].append(dict(id=guid("item", gid, iname), variation_id=gid,
                                                 name=iname, description=idesc, price=icents))
    # Rows as older app versions left them: a product whose starting price was never set
    # and one outside every category.
    for p in cat["products"]:
        if p["name"] == "Queijo Coalho na Brasa":
            p["price_start"] = None
        elif p["name"] == "Cartola":
            p["category_id"] = None
    return cat


# --------------------------------------------------------------------------------------
# Demo data
# --------------------------------------------------------------------------------------

class SqlWriter:
    def __init__(self, out):
        self.out = out

    def raw(self, text):
        self.out.write(text + "\n")

    def insert(self, table, columns, rows, chunk=400):
        cols = ", ".join("`%s`" % c for c in columns)
        for start in range(0, len(rows), chunk):
            part = rows[start:start + chunk]
            self.out.write("INSERT INTO `%s` (%s) VALUES\n" % (table, cols))
            self.out.write(",\n".join("(" + ", ".join(v for v in row) + ")" for row in part))
            self.out.write(";\n")


def digest_sql(password):
    # md5(md5(salt1 + md5(pw) + salt2) + salt3): the desktop program's partner digest
    return "md5(concat(md5(concat(@salt1, md5(%s), @salt2)), @salt3))" % q(password)


def receipt(width, r, order, lines, customer, hood, fee, discount, total, payment, change_for):
    """The printed receipt of an order, `width` columns, real line breaks."""
    out = []

    def center(text):
        return text[:width].center(width).rstrip()

    def lr(left, right):
        room = width - len(right) - 1
        wrapped = wrap(left, room, "   ") or [""]
        for part in wrapped[:-1]:
            out.append(part)
        out.append(wrapped[-1].ljust(room) + " " + right)

    out.append("=" * width)
    out.append(center("MIVO DELIVERY"))
    out.append(center(r["name"]))
    out.append(center("Fone: (%s) %s-%s" % (r["phone"][:2], r["phone"][2:-4], r["phone"][-4:])))
    out.append("=" * width)
    when = local_time(order["created_at"]).strftime("%d/%m/%Y %H:%M")
    lr("Pedido: %04d" % order["restaurant_seq"], when)
    out.extend(wrap("Cliente: " + customer["name"], width))
    if customer["phone"]:
        out.append("Fone: " + customer["phone"])
    out.extend(wrap("Bairro: " + hood, width))
    out.append("-" * width)
    for qty, name, cents, extras in lines:
        lr("%dx %s" % (qty, name), brl(qty * cents))
        for ename, ecents in extras:
            lr("   + %s" % ename, brl(qty * ecents) if ecents else "")
    out.append("-" * width)
    subtotal = total - fee + discount
    lr("Subtotal", brl(subtotal))
    lr("Taxa de entrega", brl(fee))
    if discount:
        lr("Desconto cupom", brl(-discount))
    lr("TOTAL", "R$ " + brl(total))
    out.append("-" * width)
    out.append("Pagamento: " + {"DELIVERY_CASH": "DINHEIRO", "DELIVERY_CARD": "CARTAO"}.get(
        payment, payment))
    if change_for:
        out.append("Troco para: R$ " + brl(change_for))
    out.append("Número da sorte: " + order["luck_number"])
    out.append(center("Obrigado pela preferência!"))
    return "\n".join(line.rstrip() for line in out)


def demo(now, out):
    rng = random.Random(20240501)
    cat = build_catalogue()
    w = SqlWriter(out)
    w.raw("-- Mivo demo data, generated by db/generate.py for the instant %d." % now)
    w.raw("SET NAMES utf8mb4;")
    w.raw("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');")
    w.raw("DELIMITER //")
    w.raw("BEGIN NOT ATOMIC")
    w.raw("  IF CONCAT(@salt1, @salt2, @salt3) IS NULL THEN")
    w.raw("    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'set @salt1, @salt2 and @salt3 first';")
    w.raw("  END IF;")
    w.raw("END //")
    w.raw("DELIMITER ;")
    w.raw("START TRANSACTION;")

    today = local_time(now).date()
    w.insert("cities", ["id", "name", "cep", "enabled"],
             [[q(c["id"]), q(c["name"]), q(c["cep"]), q(c["enabled"])] for c in cat["cities"]])
    w.insert("neighborhoods", ["id", "name", "city_id"],
             [[q(n["id"]), q(n["name"]), q(n["city_id"])] for n in cat["neighborhoods"]])

    owner_of = {}
    owner_rows = []
    for rkey, name, email, phone, typ, active in OWNERS:
        oid = guid("owner", email)
        rid = guid("restaurant", rkey)
        if typ == 1:
            owner_of[rkey] = oid
        owner_rows.append([q(oid), q(name), q(email), q(phone), digest_sql(OWNER_PASSWORD),
                           q(active), q(typ), q(rid), "NULL"])

    rest_rows, tw_rows, fee_rows = [], [], []
    fees = {}
    for r in cat["restaurants"]:
        closed = "NULL"
        if r.get("closed_today"):
            closed = q(today.isoformat())
        elif r["key"] == "pizzaria-cariri":
            closed = q((today - timedelta(days=3)).isoformat())  # closed once, open again
        rest_rows.append([
            q(r["id"]), q(r["name"]), q(r["address"]), q(r["image"]), q(r["cep"]),
            q(r["city_id"]), money(r["delivery_fee"]), money(r["min_order"]), q(r["description"]),
            q(r.get("enabled", 1)), q(owner_of.get(r["key"])), q(r["phone"]),
            q(r["online_payment"]), q(r["delivery_credit_card"]), q(r.get("soon", 0)),
            q(r.get("is_new", 0)), closed, q(r["delivery_time"]), q(r.get("closed_by_mivo", 0)),
            q(r["phone"])])
        for n, (op, cl) in enumerate(r["hours"]):
            sun = r["sunday"] if n == 0 else None
            days = [(op, cl)] * 6 + [sun or ("00:00", "00:00")]
            vals = []
            for a, b in days:
                vals += [q(a + ":00"), q(b + ":00")]
            tw_rows.append([q(guid("hours", r["key"], n)), q(r["id"])] + vals)
        hoods = cat["hoods_by_city"][r["city"]]
        if r["key"] == "sushi-mar":
            hoods = hoods[:8]  # delivers to part of the city only
        for i, h in enumerate(hoods):
            fee = r["delivery_fee"] + (i % 4) * 100 - 100 if i % 5 else 0
            fee = max(fee, 0)
            # the conditional fee: free above R$ 80 here, R$ 2 less above R$ 50 there
            free_from, fee2 = (8000, 0) if i % 3 == 0 else (0, 0)
            if i % 3 == 1 and fee >= 300:
                free_from, fee2 = 5000, fee - 200
            fees[(r["id"], h["name"])] = (fee, free_from, fee2)
            fee_rows.append([q(guid("fee", r["key"], h["name"])), q(r["id"]), q(h["id"]),
                             money(fee), money(free_from), money(fee2)])
    w.insert("restaurant", ["id", "name", "address", "image", "cep", "city_id", "delivery_fee",
                            "min_order", "description", "enabled", "owner_id", "phone",
                            "online_payment", "delivery_credit_card", "soon", "is_new",
                            "closed", "delivery_time", "closed_by_mivo", "notify_sms"], rest_rows)
    w.insert("time_window", ["id", "restaurant_id"] + [
        "%s_%s" % (d, k) for d in ("mon", "tue", "wed", "thu", "fri", "sat", "sun")
        for k in ("open", "close")], tw_rows)
    w.insert("restaurant_neighborhoods", ["id", "restaurant_id", "neighborhood_id",
                                          "delivery_fee", "delivery_fee2_from", "delivery_fee2"],
             fee_rows)
    w.insert("categories", ["id", "name", "restaurant_id", "order_index"],
             [[q(c["id"]), q(c["name"]), q(c["restaurant_id"]), q(c["order_index"])]
              for c in cat["categories"]])

    prod_rows = []
    for i, p in enumerate(cat["products"]):
        promo = 1 if i % 7 == 3 else 0
        deleted = "NULL"
        if i % 11 == 5:  # a few products taken off the menu
            deleted = q(local_time(now - 86400 * (5 + i % 20)).strftime("%Y-%m-%d %H:%M:%S"))
        prod_rows.append([q(p["id"]), q(p["restaurant_id"]), q(p["name"]), q(p["description"]),
                          money(p["price"]),
                          "NULL" if p["price_start"] is None else money(p["price_start"]), q(p["img"]),
                          q(p["category_id"]), q(0 if i % 13 == 8 else 1), q(p["code"]),
                          q(promo), money(1000 if promo else 0), deleted])
        p["deleted"] = deleted != "NULL"
    w.insert("products", ["id", "restaurant_id", "name", "description", "price", "price_start",
                          "img", "category_id", "enabled", "code", "promocao", "promocao_price",
                          "deleted_at"], prod_rows)
    w.insert("variation", ["id", "product_id", "name", "order_index", "min", "max", "greater"],
             [[q(v["id"]), q(v["product_id"]), q(v["name"]), q(v["order_index"]), q(v["min"]),
               q(v["max"]), q(v["greater"])] for v in cat["variations"]])
    w.insert("variation_item", ["id", "variation_id", "name", "description", "price", "free",
                                "enabled"],
             [[q(it["id"]), q(it["variation_id"]), q(it["name"]), q(it["description"]),
               money(it["price"]), q(1 if it["price"] == 0 else 0), q(1)] for it in cat["items"]])
    w.insert("owner", ["id", "name", "email", "phone", "password", "active", "type",
                       "restaurant_id", "device_token"], owner_rows)
    w.insert("partners", ["id", "name", "email", "phone", "password", "city_id"],
             [[q(guid("partner", login)), q(login), q(email), q(phone),
               digest_sql(PARTNER_PASSWORD), q(guid("city", city))]
              for login, city, _, email, phone in PARTNERS])

    # customers, each living in one city
    city_weights = [("fortaleza", 45), ("juazeiro", 30), ("saopaulo", 25)]
    ddd = {c["key"]: c["ddd"] for c in cat["cities"]}
    customers = {k: [] for k, _ in city_weights}
    user_rows = []
    for n in range(240):
        city = rng.choices([k for k, _ in city_weights], [wt for _, wt in city_weights])[0]
        name = "%s %s %s" % (rng.choice(FIRST_NAMES), rng.choice(LAST_NAMES),
                             rng.choice(LAST_NAMES))
        if n == 17:
            name = "Joana D'Arc Cavalcante"
        if n == 42:
            name = "Antônio Gonçalves de Magalhães Albuquerque Filho"  # longer than 20
        digits = "%s9%08d" % (ddd[city], rng.randrange(10 ** 8))
        phone = digits
        if n % 23 == 7:  # typed by hand in the app
            phone = "(%s) %s.%s-%s" % (digits[:2], digits[2], digits[3:7], digits[7:])
        if n == 99:
            phone = None
        enabled = 0 if n % 19 == 11 else 1
        uid = guid("user", n)
        cust = dict(id=uid, name=name, phone=phone, city=city)
        customers[city].append(cust)
        user_rows.append([q(uid), q(name), q(phone), q(enabled)])
    w.insert("user", ["id", "name", "phone", "enabled"], user_rows)

    # orders of the last 90 days, and the ones still open now
    seq = {}
    orders = []
    day0 = now - (now - LOCAL_OFFSET) % 86400  # 00:00 local time today
    active = [r for r in cat["restaurants"] if r.get("enabled", 1) and r["city"] != "crato"]

    def open_minutes(r):
        # orders come in while the restaurant is open, more at lunch and dinner time
        result = []
        for op, cl in r["hours"]:
            a = int(op[:2]) * 60 + int(op[3:])
            b = int(cl[:2]) * 60 + int(cl[3:])
            for m in range(a, b):
                result += [m] * (3 if 690 <= m < 840 or 1140 <= m < 1320 else 1)
        return result

    for d in range(90, 0, -1):
        for r in active:
            mins = open_minutes(r)
            for _ in range(rng.randint(1, 6)):
                created = day0 - d * 86400 + rng.choice(mins) * 60 + rng.randrange(60)
                roll = rng.random()
                status = "DELIVERED" if roll < 0.86 else "REJECTED" if roll < 0.94 else "RETURNED"
                orders.append(dict(r=r, created_at=created, status=status))
    by_key = {r["key"]: r for r in cat["restaurants"]}
    # a day boundary case: delivered at 00:00 local time exactly, five days ago
    orders.append(dict(r=by_key["bella-napoli"], created_at=day0 - 5 * 86400,
                       status="DELIVERED"))
    # still open now, in every served city
    for status, ago, rkey in [
            ("WAITING_ACCEPT", 2, "bella-napoli"), ("WAITING_ACCEPT", 6, "acai-praia"),
            ("WAITING_ACCEPT", 4, "pizzaria-cariri"), ("WAITING_ACCEPT", 11, "temaki-liberdade"),
            ("ACCEPTED", 14, "sabor-sertao"), ("ACCEPTED", 22, "cantinho-caririense"),
            ("ACCEPTED", 9, "emporio-pao-de-queijo"), ("IN_DELIVERY", 35, "burger-aldeota"),
            ("IN_DELIVERY", 41, "pastelaria-jua"), ("IN_DELIVERY", 28, "temaki-liberdade")]:
        orders.append(dict(r=by_key[rkey], created_at=now - ago * 60, status=status))
    orders.sort(key=lambda o: o["created_at"])

    luck_pool = rng.sample(range(100000, 1000000), len(orders))
    order_rows, receipt_rows = [], []
    for n, o in enumerate(orders):
        r = o["r"]
        seq[r["id"]] = seq.get(r["id"], 0) + 1
        o["restaurant_seq"] = seq[r["id"]]
        o["luck_number"] = "%06d" % luck_pool[n]
        cust = rng.choice(customers[r["city"]])
        menu = [p for p in r["products"] if not p["deleted"]]
        lines = []
        for p in rng.sample(menu, min(len(menu), rng.randint(1, 3))):
            qty = 1 if p["style"] != "drink" else rng.randint(1, 3)
            extras = []
            for g in VARIATIONS.get(p["style"], [])[:2]:
                if rng.random() < 0.6:
                    iname, _, icents = rng.choice(g[4])
                    extras.append((iname, icents))
            lines.append((qty, p["name"], p["price"], extras))
        subtotal = sum(qty * (c + sum(e[1] for e in ex)) for qty, _, c, ex in lines)
        hood = rng.choice([h for (rid, h) in fees if rid == r["id"]])
        fee, free_from, fee2 = fees[(r["id"], hood)]
        if free_from and subtotal >= free_from:
            fee = fee2
        discount = rng.choice([500, 1000, 1500]) if rng.random() < 0.12 and subtotal > 3000 else 0
        total = subtotal + fee - discount
        payment = "DELIVERY_CASH" if rng.random() < 0.45 else "DELIVERY_CARD"
        change_for = 0
        if payment == "DELIVERY_CASH":
            change_for = next(v for v in (2000, 5000, 10000, 20000, 50000) if v >= total)
        oid = guid("order", n)
        order_rows.append([q(oid), q(r["id"]), q(cust["id"]), q(o["status"]), money(total),
                           q(payment), q(o["created_at"]), q(o["restaurant_seq"]),
                           money(discount), q(o["luck_number"]), q(hood)])
        args = (r, o, lines, cust, hood, fee, discount, total, payment, change_for)
        receipt_rows.append([q(guid("receipt", n)), q(oid), q(receipt(32, *args)),
                             q(receipt(48, *args))])
    w.insert("orders", ["id", "restaurant_id", "user_id", "status", "total", "payment_type",
                        "created_at", "restaurant_seq", "promocode_price", "luck_number",
                        "neighborhood"], order_rows, chunk=500)
    w.insert("order_receipt", ["id", "order_id", "columns32", "columns48"], receipt_rows,
             chunk=200)

    coupon_rows = []
    for key, desc, code, limit, cents, days, once, rkey, enabled in COUPONS:
        expiry = day0 + days * 86400 + 86399  # 23:59:59 local time
        coupon_rows.append([q(guid("coupon", key)), q(desc), q(code), q(limit), money(cents),
                            q(expiry), q(once), q(guid("restaurant", rkey) if rkey else ""),
                            q(enabled)])
    w.insert("promocode", ["id", "description", "code", "limit", "price", "expiration", "once",
                           "restaurant_id", "enabled"], coupon_rows)
    finished_order_cases(w, day0, today, by_key, fees, seq, customers)
    w.raw("COMMIT;")


# Luck-number draw, payment and history cases, added after everything else with a generator of
# their own, so the rows above stay as they were.
SHARED_LUCK_NUMBER = "7070707"  # seven digits: no other order's number has them


def finished_order_cases(w, day0, today, by_key, fees, seq, customers):
    rng = random.Random(20261215)
    traveller = dict(id=guid("user", "two-cities"), name="Rafaela Duarte Bezerra",
                     phone="85991230077")
    w.insert("user", ["id", "name", "phone", "enabled"],
             [[q(traveller["id"]), q(traveller["name"]), q(traveller["phone"]), q(1)]])
    cases = [
        # the customer who ordered in Fortaleza and in Juazeiro do Norte
        ("bella-napoli", traveller, "DELIVERY_CARD", None),
        ("sabor-sertao", traveller, "DELIVERY_CASH", None),
        ("pizzaria-cariri", traveller, "DELIVERY_CARD", None),
        ("pastelaria-jua", traveller, "ONLINE", None),
        # two winners of one draw, one in each city
        ("burger-aldeota", None, "DELIVERY_CARD", SHARED_LUCK_NUMBER),
        ("cantinho-caririense", None, "DELIVERY_CASH", SHARED_LUCK_NUMBER),
        # paid in the app
        ("acai-praia", None, "ONLINE", None),
        ("sushi-mar", None, "ONLINE", None),
    ]
    order_rows, receipt_rows = [], []
    for n, (rkey, cust, payment, luck) in enumerate(cases):
        r = by_key[rkey]
        cust = cust or customers[r["city"]][n % len(customers[r["city"]])]
        # days of the previous month, so they list in the finished orders' default period
        day = (today.replace(day=1) - timedelta(days=1)).replace(day=1 + 2 * n)
        created = day0 - (today - day).days * 86400 + rng.randrange(11 * 3600, 22 * 3600)
        seq[r["id"]] = seq.get(r["id"], 0) + 1
        order = dict(created_at=created, restaurant_seq=seq[r["id"]],
                     luck_number=luck or "%07d" % (8000000 + n))
        menu = [p for p in r["products"] if not p["deleted"]]
        lines = [(1, p["name"], p["price"], []) for p in rng.sample(menu, min(len(menu), 2))]
        hood = rng.choice([h for (rid, h) in fees if rid == r["id"]])
        fee = fees[(r["id"], hood)][0]
        total = sum(c for _, _, c, _ in lines) + fee
        oid = guid("order", "case", n)
        order_rows.append([q(oid), q(r["id"]), q(cust["id"]), q("DELIVERED"), money(total),
                           q(payment), q(created), q(order["restaurant_seq"]), money(0),
                           q(order["luck_number"]), q(hood)])
        args = (r, order, lines, cust, hood, fee, 0, total, payment, 0)
        receipt_rows.append([q(guid("receipt", "case", n)), q(oid), q(receipt(32, *args)),
                             q(receipt(48, *args))])
    w.insert("orders", ["id", "restaurant_id", "user_id", "status", "total", "payment_type",
                        "created_at", "restaurant_seq", "promocode_price", "luck_number",
                        "neighborhood"], order_rows)
    w.insert("order_receipt", ["id", "order_id", "columns32", "columns48"], receipt_rows)


def logins():
    lines = ["master   %s / %s   (chooses any city)" % MASTER_LOGIN,
             "tools    password %s   (coupons and app customers windows)" % TOOLS_PASSWORD]
    city = {c[0]: c[1] for c in CITIES}
    served = {c[0]: c[3] for c in CITIES}
    for login, ckey, person, _, _ in PARTNERS:
        lines.append("partner  %-9s / %s   (%s%s)" % (login, PARTNER_PASSWORD, city[ckey],
                                                     "" if served[ckey] else ", not served yet"))
    lines.append("owners   restaurant dashboard accounts, password %s:" % OWNER_PASSWORD)
    names = {r["key"]: r["name"] for r in RESTAURANTS}
    for rkey, person, email, _, typ, active in OWNERS:
        lines.append("         %s (%s%s%s)" % (email, names[rkey], "" if typ else ", staff",
                                              "" if active else ", inactive"))
    return lines


# --------------------------------------------------------------------------------------
# Pictures
# --------------------------------------------------------------------------------------

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def picture_args(name, title, style, path):
    """ImageMagick arguments drawing one 200x200 tile."""
    seed = sum(ord(c) * (i + 1) for i, c in enumerate(name))
    rng = random.Random(seed)
    c1, c2 = STYLES[style]
    draw = []
    if style == "pizza":
        draw += ["-fill", "#00000033", "-draw", "circle 104,88 104,20",
                 "-fill", "#e8b04a", "-draw", "circle 100,84 100,18",
                 "-fill", "#d9462b", "-draw", "circle 100,84 100,28",
                 "-fill", "#fbe7a1", "-draw", "circle 100,84 100,34"]
        for _ in range(9):
            x, y = rng.randint(70, 130), rng.randint(55, 112)
            colour = rng.choice(["#b5321f", "#3b7d23", "#2b2b2b", "#b5321f"])
            draw += ["-fill", colour, "-draw", "circle %d,%d %d,%d" % (x, y, x + 6, y)]
    elif style == "burger":
        draw += ["-fill", "#e0a44a", "-draw", "ellipse 100,55 58,30 180,360",
                 "-fill", "#f2f2f2", "-draw", "circle 85,42 87,42", "-draw", "circle 110,38 112,38",
                 "-fill", "#4caf50", "-draw", "roundrectangle 40,58 160,68 6,6",
                 "-fill", "#ffc107", "-draw", "polygon 44,66 156,66 140,80 60,80",
                 "-fill", "#5d3a1a", "-draw", "roundrectangle 42,72 158,94 10,10",
                 "-fill", "#e0a44a", "-draw", "roundrectangle 42,96 158,116 10,10"]
    elif style == "drink":
        draw += ["-fill", "#00000033", "-draw", "roundrectangle 76,24 130,124 12,12",
                 "-fill", rng.choice(["#d32f2f", "#2e7d32", "#f9a825", "#6d4c41"]),
                 "-draw", "roundrectangle 72,20 126,120 12,12",
                 "-fill", "#eeeeee", "-draw", "roundrectangle 72,20 126,32 6,6",
                 "-fill", "#ffffff88", "-draw", "rectangle 80,40 88,110"]
    elif style == "acai":
        draw += ["-fill", "#00000033", "-draw", "ellipse 104,80 66,46 0,180",
                 "-fill", "#3d1a4f", "-draw", "ellipse 100,70 64,20 0,360",
                 "-fill", "#7e57c2", "-draw", "ellipse 100,76 64,44 0,180"]
        for _ in range(8):
            x, y = rng.randint(50, 150), rng.randint(60, 74)
            colour = rng.choice(["#f4d03f", "#e74c3c", "#fdfefe", "#d4a373"])
            draw += ["-fill", colour, "-draw", "circle %d,%d %d,%d" % (x, y, x + 5, y)]
    elif style == "sushi":
        for x, y in ((65, 60), (135, 60), (100, 100), (65, 100), (135, 100)):
            draw += ["-fill", "#1b1b1b", "-draw", "circle %d,%d %d,%d" % (x, y, x + 24, y),
                     "-fill", "#fafafa", "-draw", "circle %d,%d %d,%d" % (x, y, x + 18, y),
                     "-fill", "#ff7043", "-draw", "circle %d,%d %d,%d" % (x, y, x + 8, y)]
    elif style in ("plate", "dessert", "bread", "pastel"):
        draw += ["-fill", "#00000033", "-draw", "circle 104,84 104,18",
                 "-fill", "#fdfdfd", "-draw", "circle 100,80 100,16",
                 "-fill", "#eeeeee", "-draw", "circle 100,80 100,30"]
        if style == "plate":
            draw += ["-fill", "#fffdf5", "-draw", "ellipse 80,70 24,18 0,360",
                     "-fill", "#7b4a2a", "-draw", "ellipse 120,72 22,16 0,360",
                     "-fill", "#a0522d", "-draw", "ellipse 100,100 28,12 0,360",
                     "-fill", "#e9c46a", "-draw", "ellipse 126,98 12,8 0,360"]
        elif style == "dessert":
            draw += ["-fill", "#6d3b1f", "-draw", "roundrectangle 70,60 130,104 8,8",
                     "-fill", "#f8bbd0", "-draw", "roundrectangle 70,56 130,68 6,6",
                     "-fill", "#c62828", "-draw", "circle 100,50 100,42"]
        elif style == "bread":
            for x, y in ((80, 70), (118, 66), (98, 96), (126, 98), (74, 100)):
                draw += ["-fill", "#e6b566", "-draw", "circle %d,%d %d,%d" % (x, y, x + 15, y),
                         "-fill", "#f6d79a", "-draw", "circle %d,%d %d,%d" % (x - 3, y - 3, x + 5, y)]
        else:
            draw += ["-fill", "#f0b429", "-draw", "ellipse 100,82 50,30 180,360",
                     "-fill", "#f7c948", "-draw", "rectangle 50,82 150,86"]
    else:  # logo
        initials = "".join(w[0] for w in title.split() if w[0].isupper())[:3]
        draw += ["-fill", "#00000033", "-draw", "circle 104,84 104,18",
                 "-fill", c2, "-draw", "circle 100,80 100,16",
                 "-fill", "#ffffff", "-font", FONT, "-pointsize", "44", "-gravity", "north",
                 "-annotate", "+0+52", initials, "-gravity", "northwest"]
    label = ["(", "+pointsize", "-size", "190x46", "-background", "#00000099", "-fill", "white",
             "-font", FONT,
             "-gravity", "center", "caption:" + title, ")", "-gravity", "south", "-geometry",
             "+0+6", "-composite"]
    if path.endswith(".jpg"):
        out = ["-quality", "88", path]
    else:
        out = ["-alpha", "off", "-depth", "8", "PNG24:" + path]
    return ["-size", "200x200", "radial-gradient:%s-%s" % (c1, c2)] + draw + label + out


def pictures(folder):
    os.makedirs(folder, exist_ok=True)
    convert = shutil.which("convert")
    if not convert:
        sys.exit("generate.py: ImageMagick's convert is missing (Debian package imagemagick)")
    todo = []
    for name, title, style in build_catalogue()["pictures"].values():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            todo.append((name, title, style, path))
    running = []
    for name, title, style, path in todo:
        tmp = path + ".part" + os.path.splitext(path)[1]
        running.append((subprocess.Popen([convert] + picture_args(name, title, style, tmp)),
                        tmp, path))
        if len(running) >= 4:
            finish(running.pop(0))
    for job in running:
        finish(job)
    return len(todo)


def finish(job):
    proc, tmp, path = job
    if proc.wait() != 0 or not os.path.exists(tmp):
        sys.exit("generate.py: convert failed for %s" % path)
    os.replace(tmp, path)


# --------------------------------------------------------------------------------------
# Scale data
# --------------------------------------------------------------------------------------

def secondary_indexes(table):
    """The `KEY name (cols)` lines of a table in schema.sql, so a bulk load can drop them
    and build them again in one sorted pass."""
    schema = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "schema.sql"),
                  encoding="utf-8").read()
    block = re.search(r"CREATE TABLE `?%s`? \((.*?)\n\) ENGINE" % re.escape(table), schema, re.S)
    if not block:
        raise SystemExit("generate.py: table %s not found in schema.sql" % table)
    return re.findall(r"^\s*KEY (\w+) (\([^)]*\))", block.group(1), re.M)


def scale(now, customers, orders, products, out):
    cat = build_catalogue()
    w = SqlWriter(out)
    enabled_cities = [c for c in cat["cities"] if c["enabled"]]
    restaurants = max(1, products // 100)
    hoods = [h["name"] for h in cat["neighborhoods"]]
    pics = sorted(p[0] for p in cat["pictures"].values() if p[2] != "logo")

    def elt(index_sql, values):
        return "ELT(1 + (%s) %% %d, %s)" % (index_sql, len(values), ", ".join(q(v) for v in values))

    def sid(prefix, expr="seq"):
        # ascending GUIDs, so every insert appends to the primary key
        return "CONCAT('%s-0000-4000-8000-', LPAD(HEX(%s), 12, '0'))" % (prefix, expr)

    w.raw("-- Mivo scale data: %d customers, %d orders, %d products (db/generate.py --scale)"
          % (customers, orders, products))
    w.raw("SET NAMES utf8mb4;")
    w.raw("SET SESSION sql_mode = CONCAT(@@sql_mode, ',NO_BACKSLASH_ESCAPES');")
    w.raw("SET SESSION unique_checks = 0, foreign_key_checks = 0;")
    w.raw("SET @now = %d;" % now)
    big = ["user", "orders", "products", "categories", "order_receipt"]
    for t in big:
        keys = secondary_indexes(t)
        w.raw("ALTER TABLE `%s` %s;" % (t, ", ".join("DROP INDEX %s" % k for k, _ in keys)))

    w.raw("INSERT INTO restaurant (id, name, address, image, cep, city_id, delivery_fee, "
          "min_order, description, enabled, phone, online_payment, delivery_credit_card, soon, "
          "is_new, delivery_time, closed_by_mivo, notify_sms)\n"
          "SELECT %s, CONCAT(%s, ' ', seq), CONCAT('Rua ', %s, ', ', seq), %s, %s, %s,"
          " 4 + seq %% 6, 15 + seq %% 20, 'Restaurante de carga', 1, CONCAT('8598', LPAD(seq, 7, '0')),"
          " seq %% 2, 1, 0, 0, '30-50', 0, NULL FROM seq_1_to_%d;" % (
              sid("5CA1E001"), elt("seq", ["Pizzaria", "Lanchonete", "Cantina", "Sushi",
                                           "Açaí", "Churrascaria", "Padaria", "Tapiocaria"]),
              elt("seq * 7", ["das Flores", "São José", "Barão de Aracati", "Dom Luís"]),
              elt("seq", pics), elt("seq", [c["cep"] for c in enabled_cities]),
              elt("seq", [c["id"] for c in enabled_cities]), restaurants))
    w.raw("INSERT INTO categories (id, name, restaurant_id, order_index)\n"
          "SELECT %s, %s, %s, 1 + (seq - 1) %% 10 FROM seq_1_to_%d;" % (
              sid("5CA1E002"), elt("seq", ["Pratos", "Lanches", "Pizzas", "Bebidas", "Sobremesas",
                                           "Porções", "Saladas", "Massas", "Combos", "Promoções"]),
              sid("5CA1E001", "1 + (seq - 1) DIV 10"), restaurants * 10))
    w.raw("INSERT INTO products (id, restaurant_id, name, description, price, price_start, img, "
          "category_id, enabled, code, promocao, promocao_price, deleted_at)\n"
          "SELECT %s, %s, CONCAT(%s, ' ', seq), 'Produto de carga', (500 + seq %% 9000) / 100,"
          " (500 + seq %% 9000) / 100, %s, %s, seq %% 40 <> 0, CONCAT('SC-', seq), seq %% 9 = 0,"
          " IF(seq %% 9 = 0, 10, 0), IF(seq %% 50 = 0, '2024-01-01 10:00:00', NULL)"
          " FROM seq_1_to_%d;" % (
              sid("5CA1E003"), sid("5CA1E001", "1 + (seq - 1) DIV 100"),
              elt("seq", ["Pizza Calabresa", "X-Burger", "Açaí 500ml", "Baião de Dois",
                          "Temaki Salmão", "Pastel de Carne", "Coca-Cola Lata 350ml",
                          "Pão de Queijo", "Tapioca de Frango", "Suco de Cajá 500ml"]),
              elt("seq", pics), sid("5CA1E002", "1 + (seq - 1) DIV 10"), products))

    chunk = 250000
    for start in range(0, customers, chunk):
        n = min(chunk, customers - start)
        w.raw("INSERT INTO user (id, name, phone, enabled)\n"
              "SELECT %s, CONCAT(%s, ' ', %s, ' ', %s), CONCAT(%s, '9', LPAD(s, 8, '0')), s %% 50 <> 0"
              " FROM (SELECT seq + %d AS s FROM seq_1_to_%d) x;" % (
                  sid("5CA1E004", "s"), elt("s", FIRST_NAMES), elt("(s * 7919) DIV 53", LAST_NAMES),
                  elt("(s * 104723) DIV 61", LAST_NAMES), elt("s", ["85", "88", "11"]), start, n))
    # newest first: order s is about s * span / orders seconds old; the newest are still open
    span = 365 * 86400
    chunk = 500000
    for start in range(0, orders, chunk):
        n = min(chunk, orders - start)
        w.raw("INSERT INTO orders (id, restaurant_id, user_id, status, total, payment_type, "
              "created_at, restaurant_seq, promocode_price, luck_number, neighborhood)\n"
              "SELECT %s, %s, %s,"
              " CASE WHEN s <= 60 THEN 'WAITING_ACCEPT' WHEN s <= 160 THEN 'ACCEPTED'"
              " WHEN s <= 260 THEN 'IN_DELIVERY' WHEN s %% 25 = 0 THEN 'REJECTED'"
              " WHEN s %% 41 = 0 THEN 'RETURNED' ELSE 'DELIVERED' END,"
              " (1500 + (s * 37) %% 15000) / 100, IF(s %% 2, 'DELIVERY_CASH', 'DELIVERY_CARD'),"
              " @now - 30 - (s * %d) DIV %d, %d - s DIV %d, IF(s %% 9 = 0, 5, 0),"
              " LPAD((s * 7919) %% 10000000, 7, '0'), %s"
              " FROM (SELECT seq + %d AS s FROM seq_1_to_%d) x;" % (
                  sid("5CA1E005", "s"), sid("5CA1E001", "1 + (s * 7) %% %d" % restaurants),
                  sid("5CA1E004", "1 + (s * 104729) %% %d" % customers), span, orders,
                  orders // restaurants + 1, restaurants, elt("s", hoods), start, n))
    w.raw("INSERT INTO order_receipt (id, order_id, columns32, columns48)\n"
          "SELECT %s, id, CONCAT('MIVO DELIVERY', CHAR(10 USING utf8mb4), 'Pedido de carga', CHAR(10 USING utf8mb4), 'TOTAL ', total),"
          " CONCAT('MIVO DELIVERY', CHAR(10 USING utf8mb4), 'Pedido de carga ', id, CHAR(10 USING utf8mb4), 'TOTAL R$ ', total)"
          " FROM orders WHERE id LIKE '5CA1E005-%%' AND status IN ('WAITING_ACCEPT', 'ACCEPTED', "
          "'IN_DELIVERY');" % sid("5CA1E006", "CONV(RIGHT(id, 12), 16, 10)"))
    for t in big:
        keys = secondary_indexes(t)
        w.raw("ALTER TABLE `%s` %s;" % (t, ", ".join("ADD KEY %s %s" % (k, cols)
                                                       for k, cols in keys)))
    w.raw("ANALYZE TABLE user, orders, products, categories, restaurant, order_receipt;")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--now", type=int, default=None, help="the load instant (Unix seconds)")
    ap.add_argument("--pictures", metavar="DIR", help="write the demo pictures into DIR")
    ap.add_argument("--scale", action="store_true", help="scale data instead of demo data")
    ap.add_argument("--customers", type=int, default=1000000)
    ap.add_argument("--orders", type=int, default=5000000)
    ap.add_argument("--products", type=int, default=100000)
    ap.add_argument("--logins", action="store_true", help="print the demo log-ins")
    args = ap.parse_args()
    now = args.now if args.now is not None else int(time.time())
    if args.logins:
        print("\n".join(logins()))
    elif args.pictures:
        made = pictures(args.pictures)
        print("%d pictures made in %s" % (made, args.pictures), file=sys.stderr)
    elif args.scale:
        if min(args.customers, args.orders, args.products) < 1:
            sys.exit("generate.py: counts must be positive")
        scale(now, args.customers, args.orders, args.products, sys.stdout)
    else:
        demo(now, sys.stdout)


if __name__ == "__main__":
    main()
