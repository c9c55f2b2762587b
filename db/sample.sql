-- A few sample rows for the local cluster of scripts/run.sh: this computer's robot (its host
-- name comes in as the psql variable robotid), its defaults, a visitor and an interview
-- question. Running it again adds nothing.

insert into robot (primarykey, robotid, owner, name, createtime, activity)
values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01', :'robotid', '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02',
        'Velka-1', '2024-03-01 09:30:00', true)
on conflict do nothing;

insert into defaults (id, pid, pk)
select v.id, v.pid, v.pk::uuid
from (values
        (1, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01'),
        (2, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a10'),
        (3, 1, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a11'),
        (4, 1, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a12'),
        (5, 1, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a13'),
        (10, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a14'),
        (11, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a03'),
        (12, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a02')) as v (id, pid, pk)
where not exists (select 1 from defaults);

insert into visitors (primarykey, type, id, robot)
values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a03', 2, 0, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01'),
       ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a04', 2, 1001, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01')
on conflict do nothing;

insert into replica (primarykey, typereplica, relevance, robot, category, anchor, text, link,
                     action, emotion)
values ('6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a20', 5, true, '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a01',
        '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a12', '6f1c2a4e-8b0d-4c55-9a51-0d2f3b7e1a13',
        'Did you find what you were looking for?', '', '', 0)
on conflict do nothing;
