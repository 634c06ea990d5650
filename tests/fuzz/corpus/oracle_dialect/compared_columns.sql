SELECT * FROM (
select a.id, a.d, a.nome from zs.a a where a.d in (:p, :q) and not a.id = :r
)
/* Clausula WHERE */
WHERE "D" LIKE :ValorPesquisa AND "ID" NOT BETWEEN :x AND :y OR :z < "D" OR "ID" LIKE '1%'
